# Marbeto's submenu in Nautilus (GNOME Files), for python3-nautilus 4.0: any selection of local files
# and folders gets "Marbeto" with the program's actions, as Dolphin's service menu has. The files go
# over as file:// addresses, percent-encoded, so that a name that is not UTF-8 reaches the program byte
# for byte; marbeto decodes them. One file opens its screen, several files or a folder the many-files
# window.
from gi.repository import GLib, GObject, Nautilus

ACTIONS = (
    ("generar", "Generar Hash"),
    ("corroborar", "Corroborar Hash"),
    ("consultar", "Consultar Hash"),
    ("varios", "Varios archivos"),
)


def start_marbeto(option, uris):
    # Without DO_NOT_REAP_CHILD GLib collects the program when it ends: Nautilus keeps no zombie.
    GLib.spawn_async(["marbeto", "--" + option, "--"] + list(uris), flags=GLib.SpawnFlags.SEARCH_PATH)


class MarbetoMenuProvider(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, files):
        # Only this computer's files: marbeto reads no other place.
        if not files or any(f.get_uri_scheme() != "file" for f in files):
            return []
        uris = [f.get_uri() for f in files]
        top = Nautilus.MenuItem(
            name="Marbeto::Menu", label="Marbeto", tip="Marca y comprueba archivos con su HASH"
        )
        submenu = Nautilus.Menu()
        top.set_submenu(submenu)
        for option, label in ACTIONS:
            item = Nautilus.MenuItem(name="Marbeto::" + option, label=label)
            item.connect("activate", lambda _item, option=option: start_marbeto(option, uris))
            submenu.append_item(item)
        return [top]
