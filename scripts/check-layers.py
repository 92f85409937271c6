#!/usr/bin/env python3
"""Checks that includes and library links point down the layers of src/.

Usage: check-layers.py [SRC_DIR]   (default: the src/ folder beside this script's folder)
Prints one line per violation, "file:line: what", and exits 1 when there is any.
"""
import os
import re
import sys

# Top to bottom. A folder may include and link the folders of any layer below its own, never
# one of its own layer or above. Only platform/webcontrol sees the web engine.
LAYERS = [
    ["app"],
    ["frame"],
    ["tabs", "session", "process"],
    ["view", "navigation", "downloads", "videoview", "options"],
    ["widgets"],  # the common controls every feature's dialogs use
    ["addons"],  # Manage Add-ons opens its help with the Safety Filter's help link
    ["safety"],  # the Safety Filter's lookup reads the connection flag the update service keeps
    ["updates"],
    ["settings"],
    ["system", "commands"],
    ["platform/framework", "platform/toolkit", "platform/webcontrol", "platform/inet", "platform/profile"],
    ["platform/registry", "platform/os"],
    ["platform"],  # the basic types, platform/Win32Types.h
]

# Library names of CMake targets, by folder: orv_<last part of the folder>.
LIBRARY_FOLDERS = {"orv_" + folder.split("/")[-1]: folder for layer in LAYERS for folder in layer}
LIBRARY_FOLDERS["orv_platform_types"] = "platform"

WEB_ENGINE_INCLUDE = re.compile(r'#\s*include\s*[<"](QtWebEngine\w*/|QWebEngine)')
LOCAL_INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')


def rank_of(folder):
    for rank, layer in enumerate(LAYERS):
        if folder in layer:
            return rank
    return None


def folder_of(path, src):
    """The layer folder a path under src belongs to ("view", "platform/os", "platform")."""
    parts = os.path.relpath(path, src).split(os.sep)
    if parts[0] == "platform":
        return "platform/" + parts[1] if len(parts) > 2 else "platform"
    return parts[0] if len(parts) > 1 else None


def included_folder(include, including_dir, src):
    """The folder an include names, or None for generated and outside headers."""
    if os.path.exists(os.path.join(including_dir, include)):
        return folder_of(os.path.normpath(os.path.join(including_dir, include)), src)
    if os.path.exists(os.path.join(src, include)):
        return folder_of(os.path.join(src, include), src)
    return None


def check_includes(src, problems):
    for directory, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            own = folder_of(path, src)
            own_rank = rank_of(own)
            rel = os.path.relpath(path, os.path.dirname(src))
            if own_rank is None:
                problems.append(f"{rel}:1: folder '{own}' is in no layer of scripts/check-layers.py")
                continue
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    if WEB_ENGINE_INCLUDE.search(line) and own != "platform/webcontrol":
                        problems.append(f"{rel}:{number}: web-engine header outside platform/webcontrol")
                        continue
                    match = LOCAL_INCLUDE.search(line)
                    if not match:
                        continue
                    target = included_folder(match.group(1), directory, src)
                    if target is None or target == own:
                        continue
                    target_rank = rank_of(target)
                    if target_rank is None or target_rank <= own_rank:
                        problems.append(f"{rel}:{number}: {own} includes \"{match.group(1)}\" of {target}, "
                                        f"which is not below it")


def check_links(src, problems):
    for directory, _, names in os.walk(src):
        if "CMakeLists.txt" not in names:
            continue
        own = folder_of(os.path.join(directory, "CMakeLists.txt"), src)
        own_rank = rank_of(own)
        if own_rank is None:
            continue
        path = os.path.join(directory, "CMakeLists.txt")
        rel = os.path.relpath(path, os.path.dirname(src))
        with open(path, encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                code = line.split("#", 1)[0]
                for library in re.findall(r"\borv_\w+", code):
                    target = LIBRARY_FOLDERS.get(library)
                    if target is None or target == own:
                        continue
                    if rank_of(target) <= own_rank:
                        problems.append(f"{rel}:{number}: {own} links {library} of {target}, which is not below it")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src"))
    problems = []
    check_includes(src, problems)
    check_links(src, problems)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} layer violation(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
