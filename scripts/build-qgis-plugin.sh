#!/usr/bin/env bash
# Packs the QGIS plugin (qgis/rangelib_qgis) for QGIS's "Install from ZIP":
#   build/rangelib-qgis.zip          the plugin; it runs the tools it finds on PATH (or in the
#                                    folder set in its settings)
#   build/rangelib-qgis-windows.zip  the same with the Windows executables inside, written when
#                                    the Windows cross build is there (build-mingw/, as
#                                    .ci/windows.sh and docs/install.md make it; another folder
#                                    with RANGELIB_WINDOWS_BUILD=DIR)
# The plugin's metadata.txt must give the version of CMakeLists.txt. The archives hold fixed
# time stamps (SOURCE_DATE_EPOCH when set), so that the same tree packs to the same bytes.
#   bash scripts/build-qgis-plugin.sh
set -euo pipefail
cd "$(dirname "$0")/.."

plugin=qgis/rangelib_qgis
windows_build=${RANGELIB_WINDOWS_BUILD:-build-mingw}

version=$(sed -n 's/^project(rangelib VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stated=$(sed -n 's/^version=//p' "$plugin/metadata.txt")
if [ -z "$version" ] || [ "$version" != "$stated" ]; then
  echo "$plugin/metadata.txt gives version '$stated', CMakeLists.txt '$version'" >&2
  exit 1
fi

mkdir -p build
# pack ZIP [EXE...]: the plugin's files, and the executables given in its tools/ folder. Written
# beside the target and renamed over it when complete.
pack() {
  local target=$1
  shift
  /usr/bin/python3 - "$plugin" "$target" "$@" <<'EOF'
import os
import sys
import time
import zipfile

plugin, target, executables = sys.argv[1], sys.argv[2], sys.argv[3:]
folder = os.path.basename(plugin)
stamp = time.gmtime(max(int(os.environ.get("SOURCE_DATE_EPOCH", "315532800")), 315532800))[:6]


def add(archive, source, name, mode):
    info = zipfile.ZipInfo(name, stamp)
    info.external_attr = mode << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    with open(source, "rb") as content:
        archive.writestr(info, content.read())


files = []
for directory, folders, names in os.walk(plugin):
    folders[:] = sorted(f for f in folders if f not in ("__pycache__", "tools"))
    for name in sorted(names):
        if name.endswith((".py", ".txt", ".png", ".svg", ".html")):
            path = os.path.join(directory, name)
            files.append((path, os.path.join(folder, os.path.relpath(path, plugin))))

partial = target + ".partial"
with zipfile.ZipFile(partial, "w") as archive:
    for path, name in files:
        add(archive, path, name.replace(os.sep, "/"), 0o644)
    for path in executables:
        add(archive, path, folder + "/tools/" + os.path.basename(path), 0o755)
os.replace(partial, target)
EOF
  echo "wrote $target"
}

pack build/rangelib-qgis.zip

# The tools the plugin runs, as the Windows cross build makes them (RangeExport only in a build
# with GDAL).
executables=()
for tool in RangeMetrics RangeReport RangeExport; do
  [ -f "$windows_build/$tool.exe" ] && executables+=("$windows_build/$tool.exe")
done
if [ ${#executables[@]} -gt 0 ]; then
  pack build/rangelib-qgis-windows.zip "${executables[@]}"
else
  rm -f build/rangelib-qgis-windows.zip # none from an earlier build stands for this one
  echo "no Windows build in $windows_build: build/rangelib-qgis-windows.zip not written"
fi
