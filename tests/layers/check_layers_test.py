#!/usr/bin/env python3
"""The layer check fails on each kind of fault it exists for, and only on those.

usage: check_layers_test.py SOURCE_DIR
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
SCRIPT = SOURCE / "scripts" / "check_layers.py"

# A three-layer tree: low < mid < high. "split" holds a mid part and a high part.
CLEAN = {
    "src/layers.txt": "# lowest first\nlow   the bottom\nmid   the middle\nhigh  the top\n",
    "src/base/CMakeLists.txt": "korv_library(LAYER low)\n",
    "src/base/clock.h": "#pragma once\n#include <cstdint>\n",
    "src/base/clock.cpp": '#include "base/clock.h"\n',
    "src/split/CMakeLists.txt": ("# values are mid; the screens (the rest) are high\n"
                                 "korv_library(LAYER mid FILES values.cpp DEPS low)\n"
                                 "korv_library(LAYER high DEPS low mid)\n"),
    "src/split/values.h": '#pragma once\n#include "base/clock.h"\n',
    "src/split/values.cpp": '#include "split/values.h"\n',
    "src/split/screen.h": "#pragma once\n",
    "src/split/screen.cpp": '#include "split/screen.h"\n#include "split/values.h"\n#include "base/clock.h"\n',
}


def run(tree):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            p = pathlib.Path(root, path)
            p.parent.mkdir(parents=True, exist_ok=True)
            p.write_text(text)
        r = subprocess.run([sys.executable, str(SCRIPT), root], capture_output=True, text=True)
        return r.returncode, r.stderr


def changed(files):
    """CLEAN with the given src/ files replaced (None: removed)."""
    tree = dict(CLEAN)
    for path, text in files.items():
        if text is None:
            tree.pop("src/" + path)
        else:
            tree["src/" + path] = text
    return tree


class LayerCheck(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, err = run(CLEAN)
        self.assertEqual((code, err), (0, ""))

    def test_each_fault_fails_with_its_reason(self):
        cases = [
            # (what, tree, text the report must hold)
            ("a lower file includes a higher header",
             changed({"base/clock.cpp": '#include "base/clock.h"\n#include "split/values.h"\n'}),
             "src/base/clock.cpp (low) includes split/values.h of the higher layer mid"),
            ("a header goes with its .cpp: values.h is mid and may not include the high screen",
             changed({"split/values.h": '#pragma once\n#include "base/clock.h"\n#include "split/screen.h"\n'}),
             "src/split/values.h (mid) includes split/screen.h of the higher layer high"),
            ("an include of another layer that DEPS does not name",
             changed({"split/CMakeLists.txt": "korv_library(LAYER mid FILES values.cpp)\n"
                                      "korv_library(LAYER high DEPS low mid)\n"}),
             "src/split/CMakeLists.txt (korv_library call 1): includes headers of low but DEPS does not name it"),
            ("a DEPS layer that no file includes",
             changed({"split/screen.cpp": '#include "split/screen.h"\n#include "split/values.h"\n'}),
             "src/split/CMakeLists.txt (korv_library call 2): DEPS names low but no file includes a header of it"),
            ("DEPS on a layer that is not below",
             changed({"base/CMakeLists.txt": "korv_library(LAYER low DEPS high)\n"}),
             "layer low cannot depend on layer high"),
            ("a file of no part",
             changed({"split/CMakeLists.txt": "korv_library(LAYER mid FILES values.cpp DEPS low)\n",
                     "split/screen.cpp": '#include "split/screen.h"\n'}),
             "src/split/screen.cpp: in no korv_library"),
            ("FILES names a file that is not there",
             changed({"split/CMakeLists.txt": "korv_library(LAYER mid FILES values.cpp gone.cpp DEPS low)\n"
                                      "korv_library(LAYER high DEPS low mid)\n"}),
             "FILES names gone.cpp, which is not in src/split"),
            ("a layer missing from the table",
             changed({"base/CMakeLists.txt": "korv_library(LAYER os)\n"}),
             "LAYER 'os' is not in src/layers.txt"),
        ]
        for what, tree, reason in cases:
            with self.subTest(what):
                code, err = run(tree)
                self.assertEqual(code, 1, err)
                self.assertIn(reason, err)

    def test_upward_include_in_a_copy_of_the_real_tree_fails(self):
        with tempfile.TemporaryDirectory() as root:
            shutil.copytree(SOURCE / "src", pathlib.Path(root, "src"))
            clean = subprocess.run([sys.executable, str(SCRIPT), root], capture_output=True, text=True)
            self.assertEqual(clean.returncode, 0, clean.stderr)
            header = pathlib.Path(root, "src/model/rommap/rommap.h")
            header.write_text(header.read_text() + '#include "app/kit/session.h"\n')
            r = subprocess.run([sys.executable, str(SCRIPT), root], capture_output=True, text=True)
            self.assertEqual(r.returncode, 1)
            self.assertIn("src/model/rommap/rommap.h (model) includes app/kit/session.h of the higher layer app", r.stderr)


if __name__ == "__main__":
    unittest.main()
