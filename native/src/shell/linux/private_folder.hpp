#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>

namespace velmora::shell::gtk {

// Makes `folder` one that only the user can enter: a missing folder (and any missing parent) is
// created with mode 0700; an existing one loses its group and other permissions. Then
// tighten_private_folder runs on it. A link as `folder` itself is taken where it leads; links
// inside are never followed. The failure names what could not be done.
std::expected<void, std::string> make_private_folder(const std::filesystem::path& folder);

// Takes the group and other permissions from everything inside `folder` (files become at most
// 0600, folders 0700): what a webview wrote there with the default umask. Best effort: entries
// that vanish or refuse are skipped.
void tighten_private_folder(const std::filesystem::path& folder);

// Thread: main, before WebKit starts its processes, which inherit the mask. Makes what this
// process and WebKit create from now on private to the user (umask 077): the files WebKit
// writes into the profile during a run are private from their creation. Returns the mask the
// process had, for the files the user saves elsewhere (downloads).
mode_t make_new_files_private();

}  // namespace velmora::shell::gtk
