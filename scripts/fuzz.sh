#!/usr/bin/env bash
# Fuzzes every reader of outside bytes natively with libFuzzer: each target in
# tests/fuzz is built with Debian's clang (address and undefined-behaviour
# sanitizers) from the pure sources it reads with, and runs for EXECUTIONS
# inputs (default 100000), starting from its seeds (tests/fuzz/seeds.py) and
# the inputs it kept before, with its dictionary.
#
#   bash scripts/fuzz.sh [EXECUTIONS] [TARGET ...]
#
# FUZZ_SECONDS=N ends each target after N seconds too, for long runs on a
# busy machine.
#
# One line per target: executions, edges covered, crashes, time. A target
# fails on any crash, hang (10 s on one input), leak or sanitizer report; its
# input is then kept in build-fuzz/artifacts/<target>/ and its log in
# build-fuzz/logs/. The last line is "N passed, M failed".
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

executions=${1:-100000}
[ $# -gt 0 ] && shift

# Each target and the sources it is built from besides its own; every
# reader of a source's tags, for the targets that read any source's.
tag_readers="tags/source_tags.cpp tags/id3_tags.cpp tags/vorbis_tags.cpp tags/mp4_boxes.cpp tags/mp4_tags.cpp
             tags/asf_objects.cpp tags/asf_tags.cpp tags/ape_tags.cpp id3/tag_file.cpp utils/utf8.cpp"
declare -A sources=(
  [probe_header]="queue/probe_bytes.cpp"
  [extended_rate]="queue/probe_bytes.cpp"
  [job_list]="settings/job_list_bytes.cpp tags/replay_gain.cpp programs/quillet/lame_command.cpp programs/fendrel/bladeenc_command.cpp utils/utf8.cpp"
  [encoder_version]="settings/encoder_version.cpp"
  [dde_macro]="queue/dde_macro.cpp"
  [command_line]="app/command_line.cpp"
  [stored_values]="settings/settings_values.cpp settings/stored_values.cpp"
  [tag_bytes]="id3/tag_file.cpp utils/utf8.cpp"
  [console_arguments]="console/arguments.cpp settings/settings_values.cpp settings/stored_values.cpp tags/output_names.cpp tags/job_tags.cpp $tag_readers"
  [source_probe]="queue/source_probe.cpp"
  [source_tags]="tags/source_tags.cpp tags/id3_tags.cpp tags/vorbis_tags.cpp id3/tag_file.cpp utils/utf8.cpp"
  [job_tags]="tags/job_tags.cpp $tag_readers"
  [mp3_check]="decoder/mp3_check.cpp"
  [asf_source]="queue/asf_probe.cpp queue/source_probe.cpp tags/asf_objects.cpp tags/asf_tags.cpp tags/source_tags.cpp tags/id3_tags.cpp id3/tag_file.cpp utils/utf8.cpp"
  [ape_family]="queue/wavpack_probe.cpp queue/monkey_probe.cpp queue/tta_probe.cpp queue/musepack_probe.cpp queue/source_probe.cpp tags/ape_tags.cpp tags/source_tags.cpp tags/id3_tags.cpp tags/vorbis_tags.cpp id3/tag_file.cpp utils/utf8.cpp"
  [output_names]="tags/output_names.cpp tags/job_tags.cpp $tag_readers"
  [frame_range]="decoder/frame_range.cpp"
  [mp4_source]="queue/mp4_probe.cpp tags/mp4_boxes.cpp tags/mp4_tags.cpp tags/source_tags.cpp tags/id3_tags.cpp tags/vorbis_tags.cpp id3/tag_file.cpp utils/utf8.cpp"
  [cue_sheet]="queue/cue_sheet.cpp queue/cue_tracks.cpp utils/utf8.cpp"
  [mirror_record]="settings/mirror_record.cpp utils/utf8.cpp"
  [audio_identity]="queue/audio_identity.cpp"
  [embedded_cue]="tags/embedded_cue.cpp tags/vorbis_tags.cpp tags/ape_tags.cpp tags/source_tags.cpp tags/id3_tags.cpp id3/tag_file.cpp queue/cue_sheet.cpp utils/utf8.cpp"
)
# Longest input per target: a few blocks of an executable, ten bytes of a
# sample rate, texts of a line's length (a range field's), an ASF header or an MP4 file's boxes
# with their pictures, a cue sheet of a few dozen tracks (or an image's
# CUESHEET block of them), an audio file's tags, headers and first pages;
# 4096 bytes of the others' files.
declare -A max_len=([encoder_version]=16384 [extended_rate]=10 [dde_macro]=1024 [command_line]=1024
                    [stored_values]=1024 [tag_bytes]=512 [console_arguments]=1024
                    [source_probe]=140000 [source_tags]=16384 [job_tags]=16384 [mp3_check]=16384
                    [output_names]=4096 [asf_source]=65536 [ape_family]=65536 [mp4_source]=65536
                    [cue_sheet]=16384 [frame_range]=256 [embedded_cue]=16384 [mirror_record]=16384
                    [audio_identity]=65536)
all=(probe_header extended_rate job_list encoder_version dde_macro command_line stored_values tag_bytes
     console_arguments source_probe source_tags job_tags mp3_check output_names asf_source ape_family mp4_source
     cue_sheet frame_range embedded_cue mirror_record audio_identity)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

bash scripts/install-deps.sh

out=build-fuzz
mkdir -p "$out/bin" "$out/logs"
python3 tests/fuzz/seeds.py "$out/seeds"
flags=(-std=c++20 -g -O1 -Wall -Wextra -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)

passed=0
failed=0
for target in "${targets[@]}"; do
  if [ -z "${sources[$target]+set}" ]; then
    echo "$target: no such target"
    failed=$((failed + 1))
    continue
  fi
  binary=$out/bin/$target
  inputs=(tests/fuzz/$target.cpp ${sources[$target]})
  # Rebuilt when the target, its sources, this script or any header changed.
  if [ ! -x "$binary" ] || [ -n "$(find "${inputs[@]}" scripts/fuzz.sh -newer "$binary"
                                   find app queue settings id3 tags decoder tests/fuzz -name '*.h' -newer "$binary")" ]; then
    if ! clang++ "${flags[@]}" "${inputs[@]}" -o "$binary" >"$out/logs/$target.build" 2>&1 ||
       [ -s "$out/logs/$target.build" ]; then
      echo "$target: build failed or warned (see $out/logs/$target.build)"
      cat "$out/logs/$target.build" >&2
      failed=$((failed + 1))
      continue
    fi
  fi

  corpus=$out/corpus/$target
  artifacts=$out/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  options=(-runs="$executions" -seed=1 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -dict="tests/fuzz/$target.dict" -artifact_prefix="$artifacts/")
  [ -z "${max_len[$target]+set}" ] || options+=(-max_len="${max_len[$target]}")
  [ -z "${FUZZ_SECONDS:-}" ] || options+=(-max_total_time="$FUZZ_SECONDS")
  log=$out/logs/$target.log
  start=$(date +%s)
  status=0
  "$binary" "${options[@]}" "$corpus" "$out/seeds/$target" >"$log" 2>&1 || status=$?
  seconds=$(( $(date +%s) - start ))

  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  edges=$(grep -o 'cov: [0-9]*' "$log" | awk '{print $2}' | sort -n | tail -1)
  crashes=0
  if [ "$status" -ne 0 ] || grep -q -e 'ERROR: ' -e 'runtime error:' "$log"; then crashes=1; fi
  echo "$target: ${runs:-0} executions, ${edges:-0} edges, $crashes crashes, ${seconds} s"
  if [ "$crashes" -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    grep -m 5 -e 'ERROR: ' -e 'runtime error:' -e 'check failed' -e 'Test unit written' "$log" | sed 's/^/  /'
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
