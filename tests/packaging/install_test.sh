#!/usr/bin/env bash
# Installs and uninstalls the setup program under Wine, in a Wine prefix of its
# own, and checks what each step leaves behind:
#
#   tests/packaging/install_test.sh BIN_DIR WORK_DIR
#
# BIN_DIR holds the built quillet.exe and fendrel.exe; WORK_DIR receives the
# packages and the Wine prefix ($WORK_DIR/wineprefix unless WINEPREFIX is set).
#   1. The setup program, run silently (/S), installs both programs, the readme
#      and the uninstaller under %LOCALAPPDATA%\Programs\Kelvarin, the Start-menu
#      shortcuts and the Apps & Features entry.
#   2. The installed quillet starts and shows its window; closed, it saves its
#      settings. With no encoder chosen it encodes a WAV file with the lame.exe
#      installed beside it.
#   3. With shell verbs, settings and job lists of both programs in place (and a
#      verb of another program beside them), the uninstaller, run silently,
#      removes the files, the folder, the shortcuts, the entry, the verbs and
#      the settings, and leaves the other program's verb alone.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BIN_DIR WORK_DIR" >&2
  exit 2
fi
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin_dir=$(realpath "$1")
mkdir -p "$2"
work=$(realpath "$2")

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
check() {  # check "what" command...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

rm -rf "$work/dist"
bash "$source_dir/packaging/build_packages.sh" "$bin_dir" "$work/dist" || { echo "FAIL: packaging" >&2; exit 1; }
setup=$(ls "$work"/dist/*-setup.exe)
zip=$(ls "$work"/dist/*-portable.zip)
zip_lists() { zip -sf "$zip" | grep -q "/$1\$"; }
# The decoder's FFmpeg libraries and their licence travel with it.
ffmpeg_files=(sourcedec.exe avformat-59.dll avcodec-59.dll avutil-57.dll swresample-4.dll ffmpeg-license.txt)
for file in quillet.exe fendrel.exe quilletc.exe fendrelc.exe lame.exe lame-license.txt readme.txt "${ffmpeg_files[@]}"; do
  check "the zip holds $file" zip_lists "$file"
done

. "$source_dir/tests/wine_session.sh"
trap wine_session_stop EXIT
wine_session_start "${WINEPREFIX:-$work/wineprefix}" || exit 1

# Runs a Windows program and waits for it, without handing it the session lock.
run() { wine "$@" {WINE_SESSION_LOCK_FD}>&- </dev/null; }
reg_has() { run reg query "$@" >/dev/null 2>&1; }
reg_lacks() { ! reg_has "$@"; }
reg_value_has() { run reg query "$1" /v "$2" 2>/dev/null | grep -qi "$3"; }
unix_path() { winepath -u "$1" 2>/dev/null {WINE_SESSION_LOCK_FD}>&-; }

local_app_data=$(run cmd /c echo %LOCALAPPDATA% | tr -d '\r')
app_data=$(run cmd /c echo %APPDATA% | tr -d '\r')
install_dir="$(unix_path "$local_app_data")/Programs/Kelvarin"
start_menu="$(unix_path "$app_data")/Microsoft/Windows/Start Menu/Programs/Kelvarin"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KelvarinQuilletFendrel'
echo "install folder: $install_dir"

# A clean start: nothing of an earlier run.
rm -rf "$install_dir" "$start_menu"
run reg delete 'HKCU\Software\Kelvarin' /f >/dev/null 2>&1

# ---- 1. install ----
run "$setup" /S
check "setup ends with 0" [ $? -eq 0 ]
for file in quillet.exe fendrel.exe quilletc.exe fendrelc.exe lame.exe lame-license.txt readme.txt uninstall.exe \
            "${ffmpeg_files[@]}"; do
  check "installed $file" [ -f "$install_dir/$file" ]
done
check "installed quillet.exe is the built one" cmp -s "$install_dir/quillet.exe" "$bin_dir/quillet.exe"
check "Start-menu shortcut Quillet" [ -f "$start_menu/Quillet.lnk" ]
check "Start-menu shortcut Fendrel" [ -f "$start_menu/Fendrel.lnk" ]
check "Apps & Features entry" reg_has "$uninstall_key" /v DisplayName
check "Apps & Features entry names the uninstaller" reg_value_has "$uninstall_key" UninstallString 'uninstall.exe'
check "Apps & Features entry names the publisher" reg_value_has "$uninstall_key" Publisher Kelvarin

# ---- 2. the installed quillet starts ----
wine "$install_dir/quillet.exe" {WINE_SESSION_LOCK_FD}>&- </dev/null >/dev/null 2>&1 &
quillet=$!
window=
for ((tries = 0; tries < 300; tries++)); do
  window=$(xdotool search --onlyvisible --name '^Quillet 0\.99c$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$quillet" 2>/dev/null || break
  sleep 0.1
done
check "the installed quillet shows its window \"Quillet 0.99c\"" [ -n "$window" ]
# Closed as a user closes it (Alt+F4 reaches the window's system menu), so it saves its settings.
if [ -n "$window" ]; then
  xdotool windowfocus --sync "$window" key alt+F4 2>/dev/null
  for ((tries = 0; tries < 100; tries++)); do
    kill -0 "$quillet" 2>/dev/null || break
    sleep 0.1
  done
fi
if kill -0 "$quillet" 2>/dev/null; then
  echo "note: quillet did not close on Alt+F4; ended by its pid"
  kill "$quillet" 2>/dev/null
fi
wait "$quillet" 2>/dev/null

# With no encoder chosen ("Lame.exe", and the current folder holds none) the
# installed quillet encodes with the lame.exe beside it: the batch starts on
# the file given and the program closes itself at its end.
check "no encoder path is stored" reg_lacks 'HKCU\Software\Kelvarin\Quillet' /v LamePath
run reg add 'HKCU\Software\Kelvarin\Quillet' /v Autostart /t REG_SZ /d 1 /f >/dev/null 2>&1
run reg add 'HKCU\Software\Kelvarin\Quillet' /v Close /t REG_SZ /d 1 /f >/dev/null 2>&1
rm -rf "$work/encode"
mkdir -p "$work/encode"
sox -n --comment "" -r 44100 -c 2 -b 16 "$work/encode/tone.wav" synth 1 sine 440 vol 0.5
(cd "$work" && timeout 120 wine "$install_dir/quillet.exe" "$(run winepath -w "$work/encode/tone.wav" 2>/dev/null | tr -d '\r')" \
  {WINE_SESSION_LOCK_FD}>&- </dev/null >/dev/null 2>&1)
check "the installed quillet closed itself after the batch" [ $? -eq 0 ]
check "the installed quillet encoded with the lame.exe beside it" \
  [ "$(head -c 2 "$work/encode/tone.mp3" 2>/dev/null | od -An -tx1 | tr -d ' ')" = fffb ]

# The installed console program does the same without a window: with the
# saved settings (no encoder path) it finds the lame.exe beside it.
rm -f "$work/encode/tone.mp3"
(cd "$work" && timeout 120 wine "$install_dir/quilletc.exe" "$(run winepath -w "$work/encode/tone.wav" 2>/dev/null | tr -d '\r')" \
  {WINE_SESSION_LOCK_FD}>&- </dev/null >"$work/quilletc.out" 2>&1)
check "the installed quilletc ended with exit code 0" [ $? -eq 0 ]
check "the installed quilletc printed the job's line" grep -q '^Completed  .*tone.wav' "$work/quilletc.out"
check "the installed quilletc encoded with the lame.exe beside it" \
  [ "$(head -c 2 "$work/encode/tone.mp3" 2>/dev/null | od -An -tx1 | tr -d ' ')" = fffb ]

# ---- 3. uninstall ----
# What the programs leave: settings, job lists beside the executables, and the
# shell verbs in the user's classes, under the file class of .wav (one is made
# up when the prefix has none), "Directory" and "Drive", and under the places an
# extension without class can lead to: the extension key, its
# SystemFileAssociations key and the classes root. Another program's verb
# beside them must stay.
wav_class=$(run reg query 'HKCR\.wav' /ve 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p')
seeds=()
if [ -z "$wav_class" ]; then
  wav_class=wavtestfile
  seeds+=('[HKEY_CURRENT_USER\Software\Classes\.wav]' "@=\"$wav_class\"")
fi
echo "class of .wav: $wav_class"
roots=("$wav_class" Directory Drive .aif 'SystemFileAssociations\.aiff' '')
for verb in "Lame it" "Blade it"; do
  for root in "${roots[@]}"; do
    key="HKEY_CURRENT_USER\\Software\\Classes\\${root:+$root\\}shell\\$verb"
    seeds+=("[$key\\command]" '@="\"c:\\x\\program.exe\""' "[$key\\ddeexec]" '@="[\"%1\"]"')
    seeds+=("[$key\\ddeexec\\application]" '@="program"' "[$key\\ddeexec\\topic]" '@="files"')
  done
done
seeds+=('[HKEY_CURRENT_USER\Software\Classes\Directory\shell\Other verb\command]' '@="other.exe"')
seeds+=('[HKEY_CURRENT_USER\Software\Kelvarin\Quillet]' '"Bitrate"="192"')
seeds+=('[HKEY_CURRENT_USER\Software\Kelvarin\Fendrel]' '"Bitrate"="160"')
printf '%s\r\n' REGEDIT4 "${seeds[@]}" >"$work/seeds.reg"
run regedit /S "$(run winepath -w "$work/seeds.reg" 2>/dev/null | tr -d '\r')"
printf 'QLFILES\377\377\377\377' >"$install_dir/quillet.dat"
printf 'FRFILES\377\377\377\377' >"$install_dir/fendrel.dat"
check "seeded: verb under the class of .wav" reg_has "HKCU\\Software\\Classes\\$wav_class\\shell\\Lame it\\ddeexec\\topic"
check "seeded: verb under the classes root" reg_has 'HKCU\Software\Classes\shell\Blade it\command'

# The uninstaller copies itself away and returns at once; wait for the folder to go.
run "$install_dir/uninstall.exe" /S
for ((tries = 0; tries < 300; tries++)); do
  [ -d "$install_dir" ] || break
  sleep 0.1
done
check "install folder removed" [ ! -e "$install_dir" ]
check "Start-menu folder removed" [ ! -e "$start_menu" ]
check "Apps & Features entry removed" reg_lacks "$uninstall_key"
for verb in "Lame it" "Blade it"; do
  for root in "${roots[@]}"; do
    check "verb \"$verb\" removed under ${root:-the classes root}" reg_lacks "HKCU\\Software\\Classes\\${root:+$root\\}shell\\$verb"
  done
done
check "another program's verb stays" reg_has 'HKCU\Software\Classes\Directory\shell\Other verb\command'
check "the shell key stays" reg_has 'HKCU\Software\Classes\Directory\shell'
check "the class of .wav stays" reg_has "HKCU\\Software\\Classes\\$wav_class\\shell"
check "Quillet settings removed" reg_lacks 'HKCU\Software\Kelvarin\Quillet'
check "Fendrel settings removed" reg_lacks 'HKCU\Software\Kelvarin\Fendrel'
run reg delete 'HKCU\Software\Classes\Directory\shell\Other verb' /f >/dev/null 2>&1
[ "$wav_class" = wavtestfile ] && run reg delete 'HKCU\Software\Classes\.wav' /f >/dev/null 2>&1

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
