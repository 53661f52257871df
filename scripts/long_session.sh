#!/usr/bin/env bash
# A long session as a user has it: a running window under a virtual X server,
# with a sound server of its own, handed one item after another by second
# starts of the program. Prints the window's open descriptors, memory (RSS)
# and threads after items 1, 10, 30, 60 and 100 (as far as COUNT goes).
#
#   scripts/long_session.sh KIND [COUNT] [INTERVAL]
#     KIND      files (the test media, round and round), dvd (a DVD folder),
#               cue (a cue-sheet image), rm (RealMedia files)
#     COUNT     items handed over (default 60)
#     INTERVAL  seconds between hand-overs (default 1)
#   NOFILE      a descriptor limit for the window (ulimit -n), e.g. 128
#   ZORVI       the program (default build/bin/Zorvi)
#   FIXTURES    the media (default build/fixtures, see tests/fixtures)
#
# It starts Xvfb and pulseaudio (a null sink) in a private runtime folder and
# ends both, and the window, when it ends. The window's stderr is kept in the
# work folder, which it names at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: long_session.sh files|dvd|cue|rm [COUNT] [INTERVAL]}
count=${2:-60}
interval=${3:-1}
zorvi=$(realpath "${ZORVI:-build/bin/Zorvi}")
fixtures=$(realpath "${FIXTURES:-build/fixtures}")

work=$(mktemp -d /tmp/zoravel-long.XXXXXX)
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS PULSE_SERVER

# A disc handed over again would ask whether to resume where it stopped:
# the session goes on without that question.
mkdir -p "$XDG_CONFIG_HOME/Zoravel"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Bruvo\\ZoDVD\\Main]\n"DVDResumeEnable"=dword:00000000\n' \
    >"$XDG_CONFIG_HOME/Zoravel/registry.reg"

pids=()
cleanup() {
    for ((k = ${#pids[@]} - 1; k >= 0; k--)); do kill "${pids[k]}" 2>/dev/null || true; done
    pulseaudio --kill 2>/dev/null || true
}
trap cleanup EXIT

pulseaudio -D --exit-idle-time=-1 -n --load=module-null-sink --load=module-native-protocol-unix \
    --log-target=file:"$work/pulse.log" 2>/dev/null
display=:$((100 + $$ % 800))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" &
pids+=($!)
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

# The items: each hand-over names one, so that the window closes the last.
items=()
case $kind in
files)
    mkdir -p "$work/media"
    for f in tone.wav clip.avi mpeg1.mpg tagged.mp3 clip.wmv sound.wma twoaudio.mkv mpeg2.m2p; do
        items+=("$fixtures/$f")
    done ;;
rm) items=("$fixtures/titled.rm" "$fixtures/sound.rm" "$fixtures/clip.rm") ;;
dvd)
    # A disc of its own for each hand-over, as a user going through a shelf.
    mkdir -p "$work/discs"
    discs=(dvd_titles dvd_menu dvd_chapters dvd_karaoke dvd_menu_lang dvd_captions)
    for i in $(seq "$count"); do cp -r "$fixtures/${discs[$(((i - 1) % ${#discs[@]}))]}" "$work/discs/disc-$i"; done ;;
cue) items=("/CD" "$fixtures/cd/one.cue") ;;
*) echo "unknown kind $kind" >&2; exit 2 ;;
esac

[ -n "${NOFILE:-}" ] && ulimit -n "$NOFILE"
# LEAKS=1: GStreamer's leaks tracer in the window; the objects still alive
# are written to its stderr at the end.
[ -n "${LEAKS:-}" ] && export GST_TRACERS=leaks GST_DEBUG=GST_TRACER:7 GST_LEAKS_TRACER_SIG=1
"$zorvi" >"$work/zorvi.out" 2>"$work/zorvi.err" &
window=$!
pids+=($window)
for _ in $(seq 100); do ls "$XDG_RUNTIME_DIR"/*/TZoMain.* >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1

measure() {
    local fds rss threads
    fds=$(ls "/proc/$window/fd" | wc -l)
    rss=$(awk '/VmRSS/ {printf "%.0f", $2 / 1024}' "/proc/$window/status")
    threads=$(awk '/Threads/ {print $2}' "/proc/$window/status")
    # The sound streams the server has from the window: 1 while an item plays.
    streams=$(pactl list short sink-inputs 2>/dev/null | wc -l)
    printf '%-6s %5s %6s %5s %8s %7s\n' "$1" "$fds" "${rss}MB" "$threads" "$2" "$streams"
}

printf '%-6s %5s %6s %5s %8s %7s\n' items fds rss thr failed streams
failed=0
for i in $(seq "$count"); do
    if [ "$kind" = dvd ]; then
        args=(/DVD "$work/discs/disc-$i")
    elif [ "$kind" = cue ]; then
        args=("${items[@]}")
    else
        args=("${items[$(((i - 1) % ${#items[@]}))]}")
    fi
    # A second start waits for the window to take its arguments; one that
    # gets no answer counts as failed.
    timeout 30 "$zorvi" "${args[@]}" >/dev/null 2>&1 || failed=$((failed + 1))
    sleep "$interval"
    kill -0 "$window" 2>/dev/null || { echo "the window ended after $i items" >&2; exit 1; }
    case $i in 1 | 10 | 20 | 30 | 60 | 100 | 200 | "$count")
        measure "$i" "$failed"
        ffmpeg -nostdin -loglevel error -y -f x11grab -i "$display" -frames:v 1 "$work/screen-$i.png" || true ;;
    esac
done
if [ -n "${LEAKS:-}" ]; then
    kill -USR1 "$window"
    sleep 2
    echo "alive: $(grep -o 'object-alive.*type-name=(string)[A-Za-z0-9]*' "$work/zorvi.err" | sed 's/.*type-name=(string)//' | sort | uniq -c | sort -rn | head -30 | tr '\n' ' ')"
fi
echo "criticals on stderr: $(grep -c CRITICAL "$work/zorvi.err" || true); work folder: $work"
