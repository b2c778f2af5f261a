#!/usr/bin/env bash
# The records where the player looks, on both builds: a harness cup keeps the records of the
# three villages; the Village dialog then shows each village's best lap and best race with
# their dates (the rows of villages with records differ from the dialog with none, the others
# do not), and File > Watch Best Race plays the chosen village's best race, or says there is
# none.
#   SHOTS=DIR  keeps the dialog's pictures there as well.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/harness_lib.sh"
mkdir -p "$E2E_OUT"
start_xvfb "$E2E_OUT/village-records-xvfb.log"
trap 'end_game; stop_game; stop_xvfb' EXIT

SEED=7
h=$(harness_sandbox linux records-cup) || exit 1
run_harness linux "$h" 300 cup "$SEED" cup.txt autopilot --no-draw --records ||
    die "the harness cup ended with $?"
# The villages in the dialog's order, by digest; which kept records, and which a best race.
villages=(Lowland Riverside Market)
digests=($(awk '$1 == "race" { print $6 }' "$h/cup.txt"))
[ "${#digests[@]}" = 3 ] || die "the cup raced no three villages: $(cat "$h/cup.txt")"
won="" lost=""
for i in 0 1 2; do
    if grep -q "^${digests[$i]} race " "$h/media/records.txt"; then
        won=${won:-${villages[$i]}}
    else
        lost=${lost:-${villages[$i]}}
    fi
done
[ -n "$won" ] && [ -n "$lost" ] ||
    die "seed $SEED gives no village with a best race and one without: $(cat "$h/media/records.txt")"
note "best race kept in $won, none in $lost"

dialog_shot() { # dialog_shot BUILD SANDBOX FILE : File > Village..., photographed, closed
    start_launcher "$1" "$2" 60 || die "$1: no launcher window"
    sleep 0.5
    menu "$LAUNCHER" f v
    dialog=$(wait_window "Village" 20) || die "$1: File > Village opened no dialog"
    sleep 1
    shot "$dialog" "$3"
    keys "$dialog" Escape
    wait_gone "$dialog" 10 || die "$1: Escape did not close the Village dialog"
    menu "$LAUNCHER" f x
    expect_exit 20 "File > Exit after the Village dialog"
}

for build in $(builds); do
    d=$(make_sandbox "$build" "village-records") || exit 1
    le32_file "$d/media/options.opt" 640 1 0 0 0 0 # windowed: no fullscreen question
    dialog_shot "$build" "$d" "$d/none.png"
    cp "$h/media/records.txt" "$d/media/"
    cp -r "$h/media/replays" "$d/media/"
    dialog_shot "$build" "$d" "$d/records.png"
    size=$(identify -format '%wx%h' "$d/records.png")
    [ "$(identify -format '%wx%h' "$d/none.png")" = "$size" ] || die "$build: the dialog changed its size"
    # Each shipped row's figures (dialog units 90..328 by 20..36 of rows 70 apart): the
    # records line below the corners and the lap.
    w=${size%x*} hgt=${size#*x}
    for row in 0 1 2; do
        crop="$((238 * w / 335))x$((8 * hgt / 312))+$((90 * w / 335))+$(((28 + 70 * row) * hgt / 312))"
        convert "$d/none.png" -crop "$crop" +repage "$d/none-$row.png"
        convert "$d/records.png" -crop "$crop" +repage "$d/records-$row.png"
        changed=$(pixels_differing "$d/none-$row.png" "$d/records-$row.png")
        if grep -q "^${digests[$row]} " "$h/media/records.txt"; then
            [ "$changed" -gt 100 ] || die "$build: row $row shows no records ($changed pixels changed)"
        else
            [ "$changed" -lt 20 ] || die "$build: row $row, with no records, changed $changed pixels"
        fi
        note "$build: ${villages[$row]}'s records line changed $changed pixels"
    done
    [ -n "${SHOTS:-}" ] && mkdir -p "$SHOTS" && cp "$d/records.png" "$SHOTS/village-records-$build.png"

    # A village whose race the player did not win: no best race, said in a box.
    start_launcher "$build" "$d" 60 --village "$lost" || die "$build: no launcher window"
    menu "$LAUNCHER" f b
    box=$(wait_window "Trolvan Races - replay" 30) || die "$build: no word of $lost's missing best race"
    keys "$box" Return
    wait_gone "$box" 10 || die "$build: the message box stayed"
    menu "$LAUNCHER" f x
    expect_exit 20 "File > Exit after the message"
    # The best race plays in the race window; Q goes back to the launcher.
    start_launcher "$build" "$d" 60 --village "$won" || die "$build: no launcher window"
    launcher=$LAUNCHER
    menu "$launcher" f b
    gamewin=$(wait_window "$TITLE" 60 "$launcher") || die "$build: File > Watch Best Race showed no replay"
    wait_racing "$gamewin" 60
    launcher=$(key_to_next_window "$gamewin" q 30) || die "$build: Q did not go back to the launcher"
    [ -e "$d/media/replays/replay-000001.trr" ] && die "$build: watching the best race recorded one"
    menu "$launcher" f x
    expect_exit 30 "the launcher after the best race"
    note "$build: File > Watch Best Race watched $won's best race"
done
echo "village records end-to-end: ok"
