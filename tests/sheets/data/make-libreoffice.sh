#!/bin/sh
# Makes the workbooks the reader's tests take as written by LibreOffice, from
# the flat spreadsheet and the CSV file beside this script. Run by hand where
# LibreOffice is installed (Debian: libreoffice-calc-nogui); the results are
# committed, so the tests need no LibreOffice.
set -e
cd "$(dirname "$0")"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
soffice --headless -env:UserInstallation=file://"$out"/profile --convert-to xlsx --outdir "$out" athletes.fods
cp "$out"/athletes.xlsx libreoffice-athletes.xlsx
# From a CSV in Windows-1254, separated by semicolons, as a Turkish Excel writes it.
soffice --headless -env:UserInstallation=file://"$out"/profile \
    --infilter="CSV:59,34,36,1" --convert-to xlsx --outdir "$out" club-cp1254.csv
cp "$out"/club-cp1254.xlsx libreoffice-from-csv.xlsx
