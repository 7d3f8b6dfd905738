#!/usr/bin/env bash
# Compiles the hello sample into build/demo/hello.jar (javac and jar only).
# Usage: examples/hello/build.sh [OUTPUT_DIR]   (default: build/demo)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/build/demo}
mkdir -p "$out"
out=$(cd "$out" && pwd)
classes=$out/hello-classes
rm -rf "$classes"
mkdir -p "$classes"
# Release 11 keeps the JAR usable on older Windows runtimes that a user may copy in.
javac --release 11 -encoding UTF-8 -d "$classes" $(find "$here/src" -name '*.java' | sort)
rm -f "$out/hello.jar"
jar --create --file "$out/hello.jar" --main-class hello.Main -C "$classes" .
echo "$out/hello.jar"
