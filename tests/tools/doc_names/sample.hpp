#pragma once
// A class for the document-name checker's tests: one member defined inline,
// one in sample.cpp and one in other.cpp.

namespace sample {

class Sample {
public:
    int inlineMember() const { return 1; }
    void definedInSample();
    void definedInOther();
};

} // namespace sample
