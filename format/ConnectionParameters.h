// The connection parameter string: either a plain file path or markup
// elements naming the file and options.
//
// Keys (element names, exact case; contents without leading and trailing
// spaces and Tabs): filename (with the entities &amp;, &lt;, &gt; and the
// attribute readonly="yes"), encoding ("utf16" or else ANSI), delimiter
// ("comma", "komma" or "tab"), startrow (a decimal integer), channelnames
// (anything but "no" is true), decimalpoint (its first character),
// timeformat, model (must be the model address: it asks for a new file),
// multiheader ("yes" or not) and DisplayXChannels ("yes" or not). An empty
// content leaves its option unchanged.
#pragma once

#include "format/ConnectionOptions.h"
#include "hx/dsc/StringBase.h"

namespace rsx_1_0 {

// True when the text holds a complete first element.
bool IsMarkup(const hx::dsc::WString& text);

// Fills `options` from the elements of `text`. A model other than the model
// address throws eErrRefused; what was read before it stays set.
void ParseConnectionParameters(ConnectionOptions& options, const hx::dsc::WString& text);

// What the root data does with the string it is given: nothing for an empty
// text; a text that is not markup is the file name (not read-only);
// otherwise the elements are parsed.
void ApplyConnectionParameters(ConnectionOptions& options, const hx::dsc::WString& text);

}  // namespace rsx_1_0
