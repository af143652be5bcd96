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

# A small tree: base < {left, right as siblings} < top; top's folders ranked low < mid < high.
TABLE = ("# a table\n"
         "layer base                 -- the bottom\n"
         "layer left  over base      -- one side\n"
         "layer right over base      -- the other side\n"
         "layer top   over base left right\n"
         "rank top low               -- shared\n"
         "rank top a b               -- two of one rank\n"
         "rank top high\n"
         "up base/hook.h Hook        -- the way up\n")
CLEAN = {
    "src/layers.txt": TABLE,
    "src/base/CMakeLists.txt": "korv_library(LAYER base)\n",
    "src/base/hook.h": "#pragma once\nclass Hook {};\n",
    "src/base/hook.cpp": '#include "base/hook.h"\n',
    "src/left/CMakeLists.txt": "korv_library(LAYER left DEPS base)\n",
    "src/left/part/l.h": '#pragma once\n#include "base/hook.h"\n',
    "src/right/CMakeLists.txt": "korv_library(LAYER right DEPS base)\n",
    "src/right/r.cpp": '#include "base/hook.h"\n',
    "src/top/CMakeLists.txt": "# the top\nkorv_library(LAYER top DEPS base left right)\n",
    "src/top/low/kit.h": '#pragma once\n#include "left/part/l.h"\n',
    "src/top/a/a.h": '#pragma once\n#include "top/low/kit.h"\n',
    "src/top/a/a.cpp": '#include "top/a/a.h"\n#include "top/b/b.h"\n#include "right/r.cpp"\n',
    "src/top/b/b.h": '#pragma once\n#include "top/low/kit.h"\n',
    "src/top/high/h.cpp": '#include "top/a/a.h"\n#include "top/b/b.h"\n#include "base/hook.h"\n#include <vector>\n',
}


def run(root):
    r = subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True, text=True)
    return r.returncode, r.stderr


def run_tree(tree):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            p = pathlib.Path(root, path)
            p.parent.mkdir(parents=True, exist_ok=True)
            p.write_text(text)
        return run(root)


def changed(files):
    """CLEAN with the given src/ files replaced or added (None: removed)."""
    tree = dict(CLEAN)
    for path, text in files.items():
        if text is None:
            tree.pop("src/" + path)
        else:
            tree["src/" + path] = text
    return tree


class LayerCheck(unittest.TestCase):
    def test_clean_tree_passes(self):
        self.assertEqual(run_tree(CLEAN), (0, ""))

    def test_each_fault_fails_with_its_reason(self):
        cases = [
            # (what, changed files, text the report must hold)
            ("a lower layer includes a higher one",
             {"base/hook.cpp": '#include "base/hook.h"\n#include "top/low/kit.h"\n'},
             "src/base/hook.cpp (base) includes top/low/kit.h of top, which base may not include"),
            ("a sibling includes its sibling",
             {"left/part/l.h": '#pragma once\n#include "right/r.cpp"\n#include "base/hook.h"\n'},
             "src/left/part/l.h (left) includes right/r.cpp of right, which left may not include"),
            ("the other sibling back",
             {"right/r.cpp": '#include "base/hook.h"\n#include "left/part/l.h"\n'},
             "src/right/r.cpp (right) includes left/part/l.h of left, which right may not include"),
            ("an include without a folder is found beside its file",
             {"left/part/m.h": '#pragma once\n#include "l.h"\n',
              "base/hook.cpp": '#include "base/hook.h"\n#include "../left/part/m.h"\n'},
             "src/base/hook.cpp (base) includes left/part/m.h of left, which base may not include"),
            ("a folder includes a higher rank",
             {"top/low/kit.h": '#pragma once\n#include "left/part/l.h"\n#include "top/high/h.cpp"\n'},
             "src/top/low/kit.h (top/low) includes top/high/h.cpp of top/high, a higher rank"),
            ("two folders of one rank include each other",
             {"top/b/b.h": '#pragma once\n#include "top/low/kit.h"\n#include "top/a/a.h"\n'},
             "src/top: the folders a, b include each other in a loop"),
            ("a file outside every layer",
             {"loose.h": "#pragma once\n"},
             "src/loose.h: not in a layer's folder"),
            ("a folder that is no layer",
             {"extra/x.h": "#pragma once\n"},
             "src/extra/x.h: not in a layer's folder"),
            ("a file in the ranked layer's own folder",
             {"top/t.h": "#pragma once\n"},
             "src/top/t.h: lies in top/ itself, not in one of its ranked folders"),
            ("a folder without a rank",
             {"top/new/n.h": "#pragma once\n"},
             "src/top/new/n.h: its folder top/new has no rank in src/layers.txt"),
            ("an include of another layer that DEPS does not name",
             {"top/CMakeLists.txt": "korv_library(LAYER top DEPS base left)\n"},
             "src/top/CMakeLists.txt: its files include right but DEPS does not name it"),
            ("a DEPS layer that no file includes",
             {"right/r.cpp": "int r;\n"},
             "src/right/CMakeLists.txt: DEPS names base but no file includes a header of it"),
            ("DEPS on a layer the table does not allow",
             {"left/CMakeLists.txt": "korv_library(LAYER left DEPS base right)\n"},
             "src/left/CMakeLists.txt: DEPS names right, which left may not include"),
            ("a layer's library called by another name",
             {"left/CMakeLists.txt": "korv_library(LAYER right DEPS base)\n"},
             "src/left/CMakeLists.txt: LAYER right is not left"),
            ("a layer folder with two libraries",
             {"left/CMakeLists.txt": "korv_library(LAYER left DEPS base)\nkorv_library(LAYER left)\n"},
             "src/left/CMakeLists.txt: 2 korv_library calls, not one"),
            ("a layer folder without its CMakeLists.txt",
             {"right/CMakeLists.txt": None},
             "src/right/CMakeLists.txt: missing"),
            ("a way up whose file is gone",
             {"layers.txt": TABLE + "up base/gone.h Gone\n"},
             "src/layers.txt:10: the way up Gone names src/base/gone.h, which is not there"),
            ("a way up its file does not declare",
             {"layers.txt": TABLE + "up base/hook.h Hooks\n"},
             "src/layers.txt:10: src/base/hook.h does not declare Hooks"),
            ("a layer over one not above it",
             {"layers.txt": TABLE.replace("layer left  over base", "layer left  over base right")},
             "src/layers.txt:3: left is over 'right', which is not a layer above this line"),
            ("a rank of no layer",
             {"layers.txt": TABLE + "rank nowhere x\n"},
             "src/layers.txt:10: rank of 'nowhere', which is not a layer above this line"),
            ("a folder ranked twice",
             {"layers.txt": TABLE + "rank top low\n"},
             "src/layers.txt:10: top/low has a rank already"),
            ("a line of no kind",
             {"layers.txt": TABLE + "level five\n"},
             "src/layers.txt:10: not a 'layer', 'rank' or 'up' line"),
        ]
        for what, files, reason in cases:
            with self.subTest(what):
                code, err = run_tree(changed(files))
                self.assertEqual(code, 1, err)
                self.assertIn(reason, err)

    def test_includes_that_follow_the_graph_pass(self):
        cases = [
            ("a folder includes a lower rank and its own", {"top/b/b2.cpp": '#include "top/b/b.h"\n#include "top/low/kit.h"\n'}),
            ("one rank's folders include each other one way", {"top/a/a2.cpp": '#include "top/b/b.h"\n'}),
            ("an include that is no file of src/", {"base/hook.cpp": '#include "base/hook.h"\n#include "gtest/gtest.h"\n'}),
            # left's a and b one way, top's a and b the other: two layers' folders, no loop.
            ("folders of the same names in two ranked layers",
             {"layers.txt": TABLE + "rank left part a b\n",
              "left/a/x.h": '#pragma once\n#include "base/hook.h"\n',
              "left/b/y.h": '#pragma once\n#include "left/a/x.h"\n'}),
        ]
        for what, files in cases:
            with self.subTest(what):
                self.assertEqual(run_tree(changed(files)), (0, ""))


class RealTree(unittest.TestCase):
    """The real src/ and its table: a clean copy passes, and each planted include fails."""

    def planted(self, path, include, *more):
        """The check over a copy of src/ with `include` added to `path`, and each further
        (path, include) of `more`."""
        with tempfile.TemporaryDirectory() as root:
            shutil.copytree(SOURCE / "src", pathlib.Path(root, "src"))
            for at, what in ((path, include), *more):
                if at is not None:
                    f = pathlib.Path(root, "src", at)
                    f.write_text(f.read_text() + f'#include "{what}"\n')
            return run(root)

    def test_a_clean_copy_passes(self):
        self.assertEqual(self.planted(None, None), (0, ""))

    def test_each_planted_include_fails(self):
        cases = [
            ("model/rommap/reader.h", "ui/ui.h", "src/model/rommap/reader.h (model) includes ui/ui.h of ui, which model may not include"),
            ("ui/ui.h", "model/rommap/rommap.h", "src/ui/ui.h (ui) includes model/rommap/rommap.h of model, which ui may not include"),
            ("model/rommap/rommap.h", "app/kit/session.h", "src/model/rommap/rommap.h (model) includes app/kit/session.h of app, which model may not include"),
            ("link/line/link.h", "app/kit/session.h", "src/link/line/link.h (link) includes app/kit/session.h of app, which link may not include"),
            ("app/kit/confirm.cpp", "app/control/startup.h", "src/app/kit/confirm.cpp (app/kit) includes app/control/startup.h of app/control, a higher rank"),
            ("app/flex/flex_slot_editor.cpp", "app/main/main_screen.h", "src/app/flex/flex_slot_editor.cpp (app/flex) includes app/main/main_screen.h of app/main, a higher rank"),
            ("app/main/main_keys.cpp", "app/control/main_loop.h", "src/app/main/main_keys.cpp (app/main) includes app/control/main_loop.h of app/control, a higher rank"),
            ("app/pocsag/address_editor.cpp", "app/flex/flex_slot_editor.h", "src/app: the folders flex, pocsag include each other in a loop"),
        ]
        for path, include, reason in cases:
            with self.subTest(f"{path} includes {include}"):
                code, err = self.planted(path, include)
                self.assertEqual(code, 1, err)
                self.assertIn(reason, err)


    def test_each_planted_model_include_fails(self):
        cases = [
            ([("model/rommap/reader.cpp", "model/codec/decode.h")],
             "src/model/rommap/reader.cpp (model/rommap) includes model/codec/decode.h of model/codec, a higher rank"),
            ([("model/rommap/frequency_values.cpp", "model/protocols/protocols.h")],
             "src/model/rommap/frequency_values.cpp (model/rommap) includes model/protocols/protocols.h of "
             "model/protocols, a higher rank"),
            ([("model/image/codec_items.cpp", "model/pocsag/pocsag_addresses.h")],
             "src/model/image/codec_items.cpp (model/image) includes model/pocsag/pocsag_addresses.h of "
             "model/pocsag, a higher rank"),
            ([("model/flex/flex_rules.cpp", "model/protocols/codec_tables.h")],
             "src/model/flex/flex_rules.cpp (model/flex) includes model/protocols/codec_tables.h of "
             "model/protocols, a higher rank"),
            ([("model/pocsag/pocsag_addresses.cpp", "model/flex/flex_rules.h"),
              ("model/flex/flex_rules.cpp", "model/pocsag/pocsag_addresses.h")],
             "src/model: the folders flex, pocsag include each other in a loop"),
        ]
        for plants, reason in cases:
            with self.subTest(" and ".join(f"{path} includes {include}" for path, include in plants)):
                code, err = self.planted(*plants[0], *plants[1:])
                self.assertEqual(code, 1, err)
                self.assertIn(reason, err)


if __name__ == "__main__":
    unittest.main()
