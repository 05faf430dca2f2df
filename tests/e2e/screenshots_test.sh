#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The documentation's pictures tell the truth: scripts/screenshots.sh shows
# every pictured box and form with the real program on a virtual display,
# against the simulator, and fails when a text the pictures show no longer
# appears in the program's windows. Texts only, never pixels; no picture is
# saved here (scripts/screenshots.sh docs/screenshots takes them again).
exec bash "$(dirname "${BASH_SOURCE[0]}")/../../scripts/screenshots.sh"
