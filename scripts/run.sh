#!/usr/bin/env bash
# Installs what is missing, builds, places the default support files and starts Orvella.
# Usage: scripts/run.sh [address]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh" --target Ondrell
# Folders given relative to where the script was started, as absolute paths: the desktop file
# names the program, and the support files are placed from within their own folder.
absolute() {
  realpath -ms -- "$1"
}
build=$(absolute "${ORV_BUILD_DIR:-$top/build}")

# The XDG rules ignore a folder variable that is not an absolute path: the default is used.
for name in XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR; do
  case "${!name:-/}" in
    /*) ;;
    *) unset "$name" ;;
  esac
done
# A relative home is the folder of that name in the current folder, for the program too.
if [ -n "${HOME:-}" ]; then
  HOME=$(absolute "$HOME")
else
  HOME=$(getent passwd "$(id -u)" | cut -d: -f6)
fi
export HOME

# The setup role: default support files go into the per-user folder, never over the user's own.
appdata="${XDG_DATA_HOME:-$HOME/.local/share}/Orvella"
support="$top/resources/support"
if [ -d "$support" ]; then
  # Never into the support files themselves, where the copy would take in what it makes.
  case "$(realpath -m "$appdata")/" in
    "$(realpath "$support")"/*)
      echo "The per-user folder $appdata lies inside the support files of $support: start with another HOME or XDG_DATA_HOME." >&2
      exit 1 ;;
  esac
fi
mkdir -p "$appdata"
if [ -d "$support" ]; then
  # Folders are made, files copied; the ".keep" placeholders that hold empty folders in git stay out.
  (cd "$support" && find . -type d -exec mkdir -p "$appdata/{}" \; \
     && find . -type f ! -name .keep -exec cp -n {} "$appdata/{}" \;)
fi

# The desktop file under which the desktop knows Orvella, e.g. as its default web browser.
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
desktop_file="$applications/orvella.desktop"
desktop_text="[Desktop Entry]
Type=Application
Name=Orvella
GenericName=Web Browser
Exec=\"$build/bin/Ondrell\" %u
Terminal=false
Categories=Network;WebBrowser;
MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;"
if [ ! -f "$desktop_file" ] || [ "$(cat "$desktop_file")" != "$desktop_text" ]; then
  printf '%s\n' "$desktop_text" > "$desktop_file.tmp" && mv "$desktop_file.tmp" "$desktop_file"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Start Orvella under a virtual display: xvfb-run scripts/run.sh $*" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
  echo "Warning: running as root, so the web engine's sandbox is switched off." >&2
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec "$build/bin/Ondrell" "$@"
