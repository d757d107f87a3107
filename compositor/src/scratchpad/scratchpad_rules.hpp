#pragma once
// Window rules that send a window into a scratchpad when it maps or its
// rules change.

namespace halvoren {

class Server;
class View;
struct WindowRule;

// Which values of a late opening rule record the window has not had yet.
struct ScratchpadRuleNovelty {
    bool scratchpad = false;
    bool floating = false;
    bool placement = false;
};

// Admits the window into the rule's scratchpad when that value is new, or
// renews a member's admission (its home and the state it goes back to) when
// the scratchpad, floating or placement value is new. A new scratchpad value
// that asks for focus brings the scratchpad up with the window. True when the
// window is a member, before or after: a member takes no further opening
// states from the rule.
bool applyScratchpadRule(Server& server, View& view, const WindowRule& rule, const ScratchpadRuleNovelty& novelty);

} // namespace halvoren
