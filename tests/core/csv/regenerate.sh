#!/bin/sh
# Makes the CSV fixtures of this folder from the two sheets beside them (parts.fods, a
# good part list; bad.fods, one whose third line has no quantity) with LibreOffice Calc,
# as a user's spreadsheet writes them. Run it here after changing a sheet:
#   cd tests/core/csv && ./regenerate.sh
# Needs libreoffice-calc (not installed by the project's setup: the fixtures are checked
# in). Each conversion starts LibreOffice with a fresh profile, so that no setting of an
# earlier run changes what it writes; LC_ALL chooses the number format (de_DE: decimal
# commas).
# Filter options: field separator, text delimiter (34 = "), character set (76 = UTF-8),
# first line, cell formats, language, quote all text cells.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
convert() {  # sheet, output name, locale, filter options
  profile=$(mktemp -d)
  out=$(mktemp -d)
  HOME=$profile LC_ALL=$3 LANG=$3 soffice --headless \
    "-env:UserInstallation=file://$profile" \
    --convert-to "csv:Text - txt - csv (StarCalc):$4" --outdir "$out" "$here/$1" >/dev/null
  mv "$out/${1%.fods}.csv" "$here/$2"
  rm -rf "$profile" "$out"
}
convert parts.fods parts_comma_quoted.csv C.UTF-8 44,34,76,1,,1033,true
convert parts.fods parts_semicolon_decimal_comma.csv de_DE.UTF-8 59,34,76,1,,1031,false
convert parts.fods parts_tab.csv C.UTF-8 9,34,76,1,,1033,false
convert bad.fods bad_semicolon.csv de_DE.UTF-8 59,34,76,1,,1031,false
