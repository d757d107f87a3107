#pragma once
// A class for the document-name checker's tests: one member defined inline,
// two in sample.cpp, one in other.cpp, and a listener sample.cpp connects.

namespace sample {

struct Listener {
    template <auto Handler, typename Owner>
    void connect(Owner*) {}
};

class Sample {
public:
    int inlineMember() const { return 1; }
    void definedInSample();
    void alsoInSample();
    void definedInOther();

private:
    Listener ready_;
};

} // namespace sample
