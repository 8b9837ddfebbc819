#pragma once

#include "common/log.hpp"
#include "im/im_service.hpp"
#include "net/beast.hpp"
#include "net/websocket_session.hpp"

namespace velmora::devstack {

// Serves one IM client: the WebSocket upgrade, then request frames until the connection
// ends (docs/im-protocol.md). A plain HTTP request is answered 426.
asio::awaitable<void> run_im_connection(tcp::socket socket, im_service& service, request_log& log,
                                        websocket_limits limits);

}  // namespace velmora::devstack
