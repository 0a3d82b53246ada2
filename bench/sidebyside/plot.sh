#!/usr/bin/env bash
# Turns the output of sidebyside into a PNG plot of ms per frame against the sprite count,
# one line per renderer and thread count (the median, with the rounds' min and max as error
# bars), both axes logarithmic. Needs gnuplot (gnuplot-nox).
#   bench/sidebyside/plot.sh results.txt plot.png
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 SIDEBYSIDE_OUTPUT PNG" >&2
    exit 2
fi
input=$1 output=$2
command -v gnuplot >/dev/null || { echo "$0: gnuplot is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "data renderer threads sprites scale median min max cpu mpx": the full-size cases only, one
# gnuplot data block per renderer and thread count, sorted by sprite count.
awk '$1 == "data" && $5 == 1 { print $2, $3, $4, $6, $7, $8 }' "$input" |
    sort -k1,1 -k2,2n -k3,3n > "$work/rows"
[ -s "$work/rows" ] || { echo "$0: no data lines in $input" >&2; exit 1; }
awk -v dir="$work" '
    { key = $1 " " $2
      if (!(key in seen)) { seen[key] = 1; order[++n] = key }
      file = dir "/" $1 "-" $2 ".dat"
      print $3, $4, $5, $6 > file }
    END { for (i = 1; i <= n; ++i) print order[i] > (dir "/series") }' "$work/rows"

title="$(grep -m1 '^machine:' "$input" | sed 's/^machine: //; s/;.*//' || true), $(grep -m1 '^date:' "$input" | sed 's/^date: //' || true)"
{
    echo "set terminal pngcairo size 1000,650 font 'sans,10'"
    echo "set output '$output'"
    echo "set title \"Sprite scene, 800 x 600: ms per frame (median of the rounds, bars from min to max)\\n$title\""
    echo "set logscale xy"
    echo "set xlabel 'sprites'"
    echo "set ylabel 'ms per frame'"
    echo "set grid xtics ytics mxtics mytics"
    echo "set key outside right top"
    echo "set xrange [$(awk 'NR == 1 || $3 < m { m = $3 } END { print m / 1.5 }' "$work/rows"):$(awk '$3 > m { m = $3 } END { print m * 1.5 }' "$work/rows")]"
    # The 60 frames a second line.
    echo "set arrow from graph 0, first 16.667 to graph 1, first 16.667 nohead dt 2 lc rgb '#888888'"
    echo "set label '60 Hz' at graph 0.01, first 19 tc rgb '#666666'"
    printf "plot "
    first=1
    while read -r renderer threads; do
        case $renderer in
            spryte) colour='#d62728' ;;
            llvmpipe) colour='#1f77b4' ;;
            sdl) colour='#2ca02c' ;;
            *) colour='#7f7f7f' ;;
        esac
        case $threads in
            1) dash=1 ;;
            8) dash=2 ;;
            *) dash=4 ;;
        esac
        [ $first -eq 1 ] || printf ", \\\\\n     "
        first=0
        printf "'%s' using 1:2:3:4 with yerrorlines lw 2 dt %s lc rgb '%s' title '%s, %s thread(s)'" \
            "$work/$renderer-$threads.dat" "$dash" "$colour" "$renderer" "$threads"
    done < "$work/series"
    echo
} > "$work/plot.gp"
gnuplot "$work/plot.gp"
echo "$output"
