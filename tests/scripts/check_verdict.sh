# The verdict of one of the checks of scripts/ on a folder made for a case:
# sourced by the checks' self-tests, which set `check` to the check's path and
# count `failed`.
failed=0
# expect_verdict <case name> <expected exit> <expected text> <folder>: runs the
# check on the folder; it must exit as expected with the text in its output.
expect_verdict() {
  local name="$1" want_rc="$2" want_text="$3" folder="$4" out rc
  out="$(bash "$check" "$folder" 2>&1)"
  rc=$?
  if [ "$rc" != "$want_rc" ] || [[ "$out" != *"$want_text"* ]]; then
    echo "FAIL $name: exit $rc (want $want_rc), output:"
    echo "$out" | sed 's/^/  /'
    failed=$((failed + 1))
  else
    echo "ok   $name"
  fi
}
