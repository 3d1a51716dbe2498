// Planted for include_rules_refuse_a_second_parent_writer_and_a_code_copy: a
// screen that writes the signed-in parent (lines 8, 9 and 10), copies the
// parent's code into a screen (lines 11 and 12), and only reads the parent
// or clears it as the logout does (lines 13 to 15, not refused).
void ParentCodeCopyController::viewDidLoad() {
    // clang-format off
    auto signedIn = SignedInSession::shared();
    signedIn->parent = loginResult->result->parent;
    SignedInSession::shared()->parent = parent;
    session()->parent = std::move(parent);
    detail->parentCode = SignedInSession::shared()->parentCode();
    parentCode = signedIn->parentCode();
    screen->parent = SignedInSession::shared()->parent;
    signedIn->parent = nullptr;
    if (signedIn->parent == parent) return;
    // clang-format on
}
