"""The configurations the chaos driver starts with and reloads (chaos_driver.py)."""

import json
import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
GRADIENT_SHADER = os.path.join(SOURCE, "examples", "shaders", "gradient-border.glsl")

# The configurations a reload draws from. Each is complete and valid
# (the driver checks them with "config validate" before it starts).
BASE_CONFIG = """[general]
show_cheatsheet = false
"""
CONFIGS = [
    '[layout]\nmode = "scrolling"\n',
    '[layout]\nmode = "dwindle"\n',
    '[layout]\nmode = "master"\n',
    '[layout]\nmode = "stacking"\n',
    # Scratchpads with a rule that sends some windows there.
    '[layout]\nmode = "scrolling"\n\n[[scratchpad]]\nname = "term"\n\n[[scratchpad]]\nname = "side"\n\n'
    '[[window_rule]]\nmatch.app_id = "^chaos-scratch"\ndefault_scratchpad = "term"\n',
    # Effects on: a border preset, blur and shadows.
    '[layout]\nmode = "dwindle"\n\n[effects]\nborder = "gradient_border"\nborder_unfocused = true\n\n'
    '[effects.preset.gradient_border]\nkind = "border"\nshader = "gradient-border.glsl"\npalette = true\n\n'
    '[appearance.blur]\nenabled = true\n\n[appearance.shadow]\nenabled = true\n',
    # Effects and animations off, window rules that float and pin.
    '[layout]\nmode = "master"\n\n[animation]\nenabled = false\n\n[appearance.blur]\nenabled = false\n\n'
    '[appearance.shadow]\nenabled = false\n\n[[window_rule]]\nmatch.app_id = "simple-shm"\n'
    'default_floating = true\n\n[[window_rule]]\nmatch.app_id = "^chaos-pin"\ndefault_pinned = true\n',
    # Named workspaces with layouts of their own.
    '[layout]\nmode = "stacking"\n\n[[workspace]]\nindex = 1\nlayout.mode = "scrolling"\n\n'
    '[[workspace]]\nindex = 2\nlayout.mode = "dwindle"\n\n[[workspace]]\nindex = 3\nlayout.mode = "master"\n',
    # Bindings of its own besides the built-in ones, a submap among them.
    '[layout]\nmode = "scrolling"\n\n[keybinds]\n"Mod+g" = "overview-toggle"\n"Mod+Shift+t" = "window-toggle-floating"\n'
    '"Mod+Ctrl+Left" = "workspace-switch previous"\n"Mod+Ctrl+Right" = "workspace-switch next"\n'
    '"Mod+Shift+w" = "window-move-to-workspace next"\n"Mod+s" = "submap chaos"\n'
    '"submap[chaos],l" = "window-cycle-primary-extent"\n"submap[chaos],Escape" = "submap reset"\n'
    '"Mod+MouseMiddle" = "window-toggle-floating"\n"Mod+WheelLeft" = "workspace-switch previous"\n\n'
    '[appearance.title_bar]\nmode = "on"\n',
    # Alt as the modifier of every binding and grab, floating windows with
    # title bars to drag them by.
    '[layout]\nmode = "stacking"\n\n[keybinds]\n"Mod+Return" = "window-toggle-maximize"\n\n'
    '[appearance.title_bar]\nmode = "forced"\n',
]
# Lines of [general] some configurations add.
GENERAL_EXTRA = {9: 'mod_key = "Alt"\n'}


def config_text(index):
    return BASE_CONFIG + GENERAL_EXTRA.get(index, "") + "\n" + CONFIGS[index]


def invalid_config(brivelwc):
    """The first configuration of the set that `config validate` refuses, with
    its verdict, or None: every one must be valid, or the reloads test nothing."""
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(GRADIENT_SHADER, folder)
        for index in range(len(CONFIGS)):
            path = os.path.join(folder, f"config-{index}.toml")
            open(path, "w").write(config_text(index))
            result = subprocess.run([brivelwc, "config", "validate", "-c", path, "--json"],
                                    capture_output=True, text=True)
            verdict = json.loads(result.stdout or "{}")
            if not verdict.get("valid") or verdict.get("diagnostics"):
                return index, result.stdout
    return None
