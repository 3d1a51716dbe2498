// Planted for include_rules_refuse_every_weak_reference_a_screen_makes_to_itself:
// a screen guarding its call-backs by hand, in each way a weak reference to
// itself is written (lines 6-8), and one that says why (line 9).
void S::f() {
    // clang-format off
    auto w = weak(self<S>());
    auto v = std::weak_ptr(self<S>());
    later([w = weak_from_this()] { w.lock(); });
    sheet->delegate = std::weak_ptr<D>(self<S>());  // the sheet's delegate
    // clang-format on
}
