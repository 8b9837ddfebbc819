#pragma once

// Short names for the Beast and Asio types every network file uses.
#include <boost/asio.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/beast.hpp>

namespace velmora::devstack {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

using http_request = http::request<http::string_body>;
using http_response = http::response<http::string_body>;

inline constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

}  // namespace velmora::devstack
