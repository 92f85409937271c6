#!/usr/bin/env python3
"""Names that two test files of one folder program both define, seen by the linker.

The test files of a folder are linked into one program (cmake/Orvella.cmake). A helper that two
files define outside an anonymous namespace under one name is one name to the linker: a function
defined in both stops the link, but an inline member or a template made from such a type is kept
once, silently, and one file then runs the other's code. This names every such symbol.

    scripts/check-test-programs.py [build folder]   (build/ by default)
"""
import pathlib
import re
import subprocess
import sys

DEFINITION = re.compile(r'\b(?:class|struct|union|enum(?:[ \t]+class)?)\s+([A-Za-z_]\w*)\s*(?:final\s*)?[:{]'
                        r'|^(?!return\b)[A-Za-z_][\w:<>,*& \t]*?\b([A-Za-z_]\w*)[ \t]*\([^;\n]*$', re.M)


def defined_names(source):
    """The names a test file defines (types and, at the start of a line, functions)."""
    text = source.read_text(errors='replace')
    return {name for match in DEFINITION.finditer(text) for name in match.groups() if name}


def external_symbols(obj):
    """The symbols an object defines for the linker, demangled."""
    out = subprocess.run(['nm', '-g', '--defined-only', '-C', str(obj)], capture_output=True, text=True,
                         check=True).stdout
    return {line.split(' ', 2)[2] for line in out.splitlines() if line.count(' ') >= 2}


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else 'build').resolve()
    source_root = pathlib.Path(__file__).resolve().parent.parent
    clashes = []
    programs = 0
    for program in sorted((build / 'tests').glob('**/CMakeFiles/tests_*.dir')):
        objects = sorted(program.glob('tst_*.cpp.o'))
        if len(objects) < 2:
            continue
        programs += 1
        folder = source_root / program.parent.parent.relative_to(build)
        symbols = {}
        names = {}
        for obj in objects:
            stem = obj.name[:-len('.cpp.o')]
            symbols[stem] = external_symbols(obj)
            names[stem] = defined_names(folder / (stem + '.cpp'))
        stems = sorted(symbols)
        for i, first in enumerate(stems):
            for second in stems[i + 1:]:
                shared_names = names[first] & names[second]
                if not shared_names:
                    continue
                for symbol in sorted(symbols[first] & symbols[second]):
                    tokens = set(re.findall(r'[A-Za-z_]\w*', symbol))
                    if tokens & shared_names:
                        clashes.append(f'{folder.relative_to(source_root)}: {first}.cpp and {second}.cpp both '
                                       f'define {symbol}')
    for clash in clashes:
        print(clash)
    if clashes:
        print('Put these helpers in an anonymous namespace (or give them names of their own).')
        return 1
    print(f'{programs} folder programs checked')
    return 0


if __name__ == '__main__':
    sys.exit(main())
