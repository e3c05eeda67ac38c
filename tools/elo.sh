#!/usr/bin/env bash
# Prints the Elo difference that wins, draws and losses show, its 95 % error margin and the likelihood of
# superiority (LOS), from the point of view of the side that scored them:
#
#   tools/elo.sh 6 3 3     ->  +88.7 ± 196.1, LOS 84.1 %
#
# score s = (W + D/2) / N; Elo = -400 log10(1/s - 1). The margin takes the variance of one game's score
# around s, the standard error of the mean score sqrt(variance / N), and maps s ± 1.96 standard errors
# through the same Elo curve; the ± figure is half the width of that interval. When a bound leaves the
# 0 to 100 % range the Elo there is infinite and the interval is printed instead of a ±.
# LOS = 0.5 (1 + erf((W - L) / sqrt(2 (W + L)))): draws carry no information about which side is better;
# with no decisive game it is 50 %.
set -euo pipefail

if [ $# -ne 3 ] || ! [[ $1 =~ ^[0-9]+$ && $2 =~ ^[0-9]+$ && $3 =~ ^[0-9]+$ ]]; then
    echo "usage: tools/elo.sh wins draws losses" >&2
    exit 2
fi

awk -v w="$1" -v d="$2" -v l="$3" '
# Abramowitz and Stegun 7.1.26: absolute error below 1.5e-7, far below the one decimal printed.
function erf(x,   t, y, sign) {
    sign = x < 0 ? -1 : 1
    x = x < 0 ? -x : x
    t = 1 / (1 + 0.3275911 * x)
    y = 1 - (((((1.061405429 * t - 1.453152027) * t) + 1.421413741) * t - 0.284496736) * t + 0.254829592) \
        * t * exp(-x * x)
    return sign * y
}
function elo(score) { return -400 * log(1 / score - 1) / log(10) }
# Rounded to one decimal, without a "-0.0".
function signed(value,   text) {
    text = sprintf("%+.1f", value)
    return text == "-0.0" ? "+0.0" : text
}
function bound(score) {
    if (score <= 0) return "-inf"
    if (score >= 1) return "+inf"
    return signed(elo(score))
}
BEGIN {
    n = w + d + l
    if (n == 0) { print "no games"; exit }
    if (w + l == 0) los = 0.5
    else los = 0.5 * (1 + erf((w - l) / sqrt(2 * (w + l))))
    losText = sprintf("%.1f", 100 * los)
    if (losText == "100.0") losText = "> 99.9"
    else if (losText == "0.0") losText = "< 0.1"
    losText = "LOS " losText " %"

    s = (w + d / 2) / n
    if (s == 1) { printf "+inf (every game won), %s\n", losText; exit }
    if (s == 0) { printf "-inf (every game lost), %s\n", losText; exit }
    variance = (w * (1 - s) ^ 2 + d * (0.5 - s) ^ 2 + l * s ^ 2) / n
    spread = 1.959963985 * sqrt(variance / n)
    low = s - spread
    high = s + spread
    if (low > 0 && high < 1)
        printf "%s ± %.1f, %s\n", signed(elo(s)), (elo(high) - elo(low)) / 2, losText
    else
        printf "%s (95 %%: %s to %s), %s\n", signed(elo(s)), bound(low), bound(high), losText
}'
