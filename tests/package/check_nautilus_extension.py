"""Loads Marbeto's Nautilus extension against a stand-in of the Nautilus module (the
python3-nautilus 4.0 interface it uses), and checks its menu and what it runs:
    python3 check_nautilus_extension.py EXTENSION.py"""
import importlib.util
import sys
import types

started = []


class MenuItem:
    def __init__(self, name, label, tip="", icon=""):
        self.name, self.label, self.submenu, self.handlers = name, label, None, []

    def set_submenu(self, menu):
        self.submenu = menu

    def connect(self, signal, handler, *data):
        assert signal == "activate", signal
        self.handlers.append((handler, data))

    def activate(self):
        for handler, data in self.handlers:
            handler(self, *data)


class Menu:
    def __init__(self):
        self.items = []

    def append_item(self, item):
        self.items.append(item)


class File:
    def __init__(self, uri):
        self.uri = uri

    def get_uri(self):
        return self.uri

    def get_uri_scheme(self):
        return self.uri.split(":", 1)[0]


def spawn_async(argv, flags=0):
    started.append(list(argv))


repository = types.ModuleType("gi.repository")
repository.Nautilus = types.SimpleNamespace(MenuProvider=type("MenuProvider", (), {}), MenuItem=MenuItem, Menu=Menu)
repository.GObject = types.SimpleNamespace(GObject=type("GObject", (), {}))
repository.GLib = types.SimpleNamespace(spawn_async=spawn_async, SpawnFlags=types.SimpleNamespace(SEARCH_PATH=4))
gi = types.ModuleType("gi")
gi.repository = repository
sys.modules["gi"] = gi
sys.modules["gi.repository"] = repository

found = importlib.util.spec_from_file_location("marbeto_nautilus", sys.argv[1])
extension = importlib.util.module_from_spec(found)
found.loader.exec_module(extension)
providers = [c for c in vars(extension).values() if isinstance(c, type) and issubclass(c, repository.Nautilus.MenuProvider)]
assert len(providers) == 1, "se esperaba un MenuProvider"
provider = providers[0]()

# Three files, one named with a byte that is not UTF-8 (%FF) and one starting with "-".
uris = ["file:///tmp/uno.txt", "file:///tmp/dos%20con%20blancos%FF.txt", "file:///tmp/-tres"]
items = provider.get_file_items([File(u) for u in uris])
assert [i.label for i in items] == ["Marbeto"], [i.label for i in items]
submenu = items[0].submenu
labels = [i.label for i in submenu.items]
assert labels == ["Generar Hash", "Corroborar Hash", "Consultar Hash", "Varios archivos"], labels
for item, option in zip(submenu.items, ["generar", "corroborar", "consultar", "varios"]):
    started.clear()
    item.activate()
    assert started == [["marbeto", "--" + option, "--"] + uris], started
    print(f"«{item.label}»: marbeto --{option} con tres archivos")

# A selection with a file elsewhere than this computer gets no menu.
assert provider.get_file_items([File("file:///tmp/a"), File("sftp://servidor/b")]) == []
assert provider.get_file_items([]) == []
print("extensión de Nautilus: correcta")
