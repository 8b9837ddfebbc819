#pragma once

// The message that carries a pasted image from the shell to its web process, where the
// velmora web extension hands it to bridge.js. The image travels as a sealed memory file
// beside the message (its only descriptor), so neither IPC nor JavaScript strings carry the
// bytes.
namespace velmora::shell::gtk::pasted_image_message {

// The message's name; the reply has the same name.
inline constexpr const char* name = "velmora-pasted-image";
// Parameters: the page's id, the paste's id (counting up from 1 in each run), the file's name
// and media type.
inline constexpr const char* parameters = "(ttss)";
// Reply: whether the page took it, and why not.
inline constexpr const char* reply = "(bs)";

// The global function the extension defines at the start of each private-origin document, for
// bridge.js alone: it takes it away at once and registers with it, under the bridge token, the
// function that receives the pasted images. A second registration is refused.
inline constexpr const char* registration_function = "__velmoraRegisterPasteReceiver";

}  // namespace velmora::shell::gtk::pasted_image_message
