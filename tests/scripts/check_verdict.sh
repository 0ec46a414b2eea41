# The verdict of one of the checks of scripts/ on a folder made for a case:
# sourced by the checks' self-tests, which set `check` to the check's path and
# count `failed`.
failed=0
# The seconds a check prints for a person ("(3 s)", "in 12 s") are readings of
# the clock, which a busy machine or a second boundary changes: the output is
# compared with every one of them written "N s".
without_seconds() {
  sed -E 's/\b[0-9]+ s\b/N s/g'
}
# expect_verdict <case name> <expected exit> <expected text> <folder>: runs the
# check on the folder; it must exit as expected with the text in its output
# (seconds written "N s").
expect_verdict() {
  local name="$1" want_rc="$2" want_text="$3" folder="$4" out rc words
  out="$(bash "$check" "$folder" 2>&1)"
  rc=$?
  words="$(printf '%s\n' "$out" | without_seconds)"
  if [ "$rc" != "$want_rc" ] || [[ "$words" != *"$want_text"* ]]; then
    echo "FAIL $name: exit $rc (want $want_rc), output:"
    echo "$out" | sed 's/^/  /'
    failed=$((failed + 1))
  else
    echo "ok   $name"
  fi
}
