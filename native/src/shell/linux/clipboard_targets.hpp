#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace velmora::shell::gtk {

// The names of the targets a clipboard owner offers, as GTK hands them over.
inline std::vector<std::string> target_names(const GdkAtom* atoms, gint count) {
  std::vector<std::string> names;
  for (gint index = 0; index < count; ++index) {
    gchar* name = gdk_atom_name(atoms[index]);
    names.emplace_back(name);
    g_free(name);
  }
  return names;
}

}  // namespace velmora::shell::gtk
