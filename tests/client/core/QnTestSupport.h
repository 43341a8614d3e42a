#pragma once
// The node namespace declared on the fragments the tests write ("<qn:user " + Qn + ...): the one
// definition the model and window tests share.

inline constexpr const char* Qn = "xmlns:qn=\"quarnel-node-2.2\"";
