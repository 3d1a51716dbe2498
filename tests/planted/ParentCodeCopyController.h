// Planted for include_rules_refuse_a_second_parent_writer_and_a_code_copy: a
// screen that keeps its own copy of the signed-in parent's code (line 7).
class ParentCodeCopyController {
public:
    // clang-format off
    std::string schoolCode;
    std::string parentCode;
    std::string parentCodeOf(const Parent& p) const;
    // clang-format on
};
