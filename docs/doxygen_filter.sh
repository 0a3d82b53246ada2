#!/bin/sh
# Doxygen input filter: a header's plain comments become documentation. A // line before a
# declaration becomes ///, and a // after code on the same line becomes ///<.
exec sed -e 's|^\([[:space:]]*\)//\([^/]\)|\1///\2|' \
         -e 's|^\([[:space:]]*\)//$|\1///|' \
         -e 's|\([^[:space:]/]\)[[:space:]][[:space:]]*//[[:space:]]\(.*\)$|\1 ///< \2|' "$1"
