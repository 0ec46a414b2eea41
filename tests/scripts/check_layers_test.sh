#!/usr/bin/env bash
# scripts/check-layers on small trees of its own: each case lays out a few
# files, runs the check and compares its verdict (and, for a refusal, a piece
# of its message) with the expected one.
#   check_layers_test.sh <path of check-layers>
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check_verdict.sh"

# case <name> <expected exit> <expected text or ""> <file>=<content>...
# `\n` in a content separates lines.
case_() {
  local name="$1" want_rc="$2" want_text="$3" spec
  shift 3
  local tree="$work/$name"
  mkdir -p "$tree"
  for spec in "$@"; do
    mkdir -p "$tree/$(dirname "${spec%%=*}")"
    printf '%b\n' "${spec#*=}" >"$tree/${spec%%=*}"
  done
  git -C "$tree" init -q && git -C "$tree" add -A
  expect_verdict "$name" "$want_rc" "$want_text" "$tree"
}

canvas='video/object_container.h=#include <QWidget>'
case_ clean_engine 0 "every include keeps" \
  "video/frame_store.h=#include <QObject>" \
  'video/frame_store.cpp=#include "video/frame_store.h"'
case_ engine_includes_widgets 1 'video/frame_store.cpp: includes <QWidget>' \
  'video/frame_store.cpp=#include <QWidget>'
case_ window_includes_widgets 0 "every include keeps" "$canvas" \
  'video/object_container.cpp=#include "video/object_container.h"\n#include <QPainter>'
case_ overlay_box_is_a_window 0 "every include keeps" "$canvas" \
  'video/crop_box.cpp=#include "video/object_container.h"'
case_ engine_reaches_widgets_through_a_window 1 \
  'video/frame_store.cpp: includes "video/show_video_impl.h", which reaches Qt Widgets (video/show_video_impl.h -> video/object_container.h -> <QWidget>)' \
  "$canvas" \
  'video/show_video_impl.h=#include "video/object_container.h"' \
  'video/frame_store.cpp=#include "video/show_video_impl.h"'
case_ engine_reaches_widgets_through_a_same_folder_name 1 \
  'video/frame_store.cpp: includes "video/object_container.h", which reaches' \
  "$canvas" \
  'video/frame_store.cpp=#include "object_container.h"'
case_ engine_reaches_widgets_through_its_own_header 1 \
  'video/grab.cpp: includes "video/grab.h", which reaches Qt Widgets (video/grab.h -> video/frame.h -> video/object_container.h -> <QWidget>)' \
  "$canvas" \
  'video/frame.h=#include "video/object_container.h"' \
  'video/grab.h=#include "video/frame.h"' \
  'video/grab.cpp=#include "video/grab.h"'
case_ include_cycle_ends 0 "every include keeps" \
  'video/a.h=#include "video/b.h"' \
  'video/b.h=#include "video/a.h"' \
  'video/a.cpp=#include "video/a.h"'
case_ documents_reach_widgets_through_ui 1 \
  'documents/saver.cpp: includes "ui/tile.h": documents/ may not include ui/' \
  'ui/tile.h=#include <QWidget>' \
  'documents/saver.cpp=#include "ui/tile.h"'
case_ imaging_uses_no_qt 1 'imaging/crop.cpp: includes <QImage>: imaging/ uses no Qt' \
  'imaging/crop.cpp=#include <QImage>'

if [ "$failed" -gt 0 ]; then
  echo "check_layers_test: $failed case(s) failed"
  exit 1
fi
echo "check_layers_test: every case as expected"
