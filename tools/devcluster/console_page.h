// The web console page: /vm/web-console?host=H&namespace=N&port=P&ticket=T&uuid=U[&via=proxy].
// A valid ticket is redeemed once and the page names the machine; every other ticket gets a
// refusal page that says why.
#pragma once

#include <chrono>
#include <string>

#include "tools/devcluster/ticket_book.h"

namespace orx::devcluster {

struct ConsolePageQuery {
  std::string ticket, namespace_name, uuid, host, port, via;
};

struct Page {
  int status = 200;
  std::string html;
};

Page RenderConsolePage(TicketBook& tickets, const ConsolePageQuery& query, std::chrono::system_clock::time_point now);

// Escapes the five characters that matter in HTML text and attribute values.
std::string HtmlEscape(std::string_view s);

}  // namespace orx::devcluster
