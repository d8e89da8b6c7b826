#!/usr/bin/env bash
# Quillet side by side with a real peer: Debian's SoundConverter, which
# encodes with LAME inside its own process (GStreamer's lamemp3enc), natively.
# Both encode the same generated WAV files to MP3 at 128 kbps (constant bit
# rate, joint stereo), two at a time on this machine: SoundConverter with
# "-j <processors>", quillet with "Parallel jobs" on "Auto" and the lame.exe
# beside it, under Wine. Prints both wall times and quillet / SoundConverter
# (targets: at most 1.0 on 30-s files, at most 2 on 2-s files). Installs what
# is missing (SoundConverter and GStreamer's LAME plug-in too) and builds.
#
#   bash scripts/bench-peer.sh [count:seconds ...]      (default 20:30 200:2)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)

bash scripts/install-deps.sh
for package in soundconverter gstreamer1.0-plugins-good dbus; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" && continue
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq soundconverter gstreamer1.0-plugins-good dbus >/dev/null
  break
done
bash scripts/build.sh >/dev/null

cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(20:30 200:2)
bench="$root/build/bench-peer"
slots=$(nproc)
[ "$slots" -le 16 ] || slots=16

. scripts/bench-session.sh
bench_session_start
setting Stereo 1      # J stereo, as lamemp3enc encodes by default
setting Parallel 0    # Auto: one encoder per logical processor

echo "SoundConverter $(dpkg-query -W -f='${Version}' soundconverter) and quillet (Auto), $slots at a time"
printf '%-12s %16s %12s %10s\n' case "SoundConverter s" "quillet s" ratio
for entry in "${cases[@]}"; do
  count=${entry%%:*}
  seconds=${entry##*:}
  dir="$bench/${count}x${seconds}s"
  bench_make_files "$dir" "$count" "$seconds"

  rm -rf "$dir/peer"
  start=$(now)
  # SoundConverter wants a session bus and a home of its own; it prints a line per file.
  HOME="$dir/home" timeout 3600 dbus-run-session -- soundconverter -b "$dir"/in/*.wav -f mp3 -m cbr -q 128 \
    -j "$slots" -o "$dir/peer" >"$dir/peer.log" 2>&1 ||
    { tail -n 20 "$dir/peer.log" >&2; echo "bench: SoundConverter failed" >&2; exit 1; }
  peer=$(elapsed "$start" "$(now)")
  made=$(find "$dir/peer" -name '*.mp3' -size +0 | wc -l)
  [ "$made" -eq "$count" ] || { echo "bench: SoundConverter made $made of $count files" >&2; exit 1; }

  limit=$(awk -v b="$peer" 'BEGIN { printf "%d", b * 10 + 60 }')
  quillet=$(bench_run_quillet "$dir" "$limit" "$dir/quillet.log") || exit 1
  printf '%-12s %16.2f %12.2f %10.3f\n' "${count}x${seconds}s" "$peer" "$quillet" "$(ratio "$quillet" "$peer")"
done
