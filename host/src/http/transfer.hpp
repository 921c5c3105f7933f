#pragma once
// One transfer of the HTTP client: a request as the interface made it, its curl handle, and the
// response on its way, from the first hop to the last byte read. The engine drives it; the
// fields below say which thread may touch them.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "bridge/command.hpp"
#include "http/curl_handles.hpp"
#include "http/fetch_request.hpp"
#include "http/header_block.hpp"
#include "http/stall_watch.hpp"

namespace inkvoyage::http {

class TransferEngine;

struct Transfer {
  TransferEngine *engine = nullptr;
  std::uint64_t request_id = 0;
  std::uint64_t body_id = 0;
  std::string url;    // as the interface gave it
  std::string method; // of the next request: a redirect can turn it into GET
  HeaderList headers; // as given, forbidden names dropped
  std::chrono::milliseconds connect_limit{0};
  // Declared before `easy`, which refers to both and so must be cleaned up first.
  CurlUrl checked_url;
  CurlSlist header_list;
  CurlEasy easy;
  std::array<char, CURL_ERROR_SIZE> error{};

  // Worker only: the response being received.
  HeaderBlock block;               // the current hop's, its status line included
  bool connected = false;          // the connection for the current hop was made
  bool held = false;               // a redirect status: kept back until curl knows its target
  int redirects = 0;               // followed so far
  std::string origin;              // scheme://host:port, the key of its proxy
  std::size_t received = 0;        // body bytes
  std::optional<StallWatch> watch; // from its first request on the wire, across redirects
  bool held_back = false;          // paused until the interface reads its buffer
  std::string stopped_by;          // the message when the host itself ended the transfer
  bool announced = false;          // headers_complete has run

  // Guarded by the engine's mutex.
  bool started = false;
  bool headers_sent = false;
  bool cancelled = false;
  bool done = false;
  bool paused = false;
  bool proxied = false;      // goes through a proxy's tunnel
  bool proxy_failed = false; // no proxy could be found for it
  std::optional<Reply> send_reply;
  std::string buffer;
  std::optional<std::string> failure;
  std::deque<Reply> reads;
};

} // namespace inkvoyage::http
