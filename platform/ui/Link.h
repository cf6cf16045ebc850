#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ui {

// True for absolute http and https addresses with a host; links open nothing else.
bool IsWebAddress(std::u16string_view url);

// What a link opens for the address a member or a setting wrote: blanks at the ends are dropped
// and blanks inside are percent-encoded; an address without a scheme ("www.example.com/shop")
// is then taken as http://.
std::u16string WebAddressFor(std::u16string_view written);

// Opens an http(s) address (after WebAddressFor) in the desktop's browser; refuses anything else
// and returns false. Any thread.
bool OpenLink(std::u16string_view url);

// The seam for tests: while set, OpenLink hands accepted addresses to `opener` instead of the
// browser. An empty function restores the browser.
using LinkOpener = std::function<void(const std::u16string&)>;
void SetLinkOpener(LinkOpener opener);

}  // namespace ui
