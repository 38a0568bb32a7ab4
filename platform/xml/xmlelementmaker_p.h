#pragma once

#include "xmlparser.h"

// Makes the elements of one scan in shared blocks of memory instead of one
// allocation each (see TXMLElement::operator delete for how they are freed).
class TXMLElementMaker {
public:
    TXMLElementMaker() = default;
    ~TXMLElementMaker();
    TXMLElementMaker(const TXMLElementMaker &) = delete;
    TXMLElementMaker &operator=(const TXMLElementMaker &) = delete;

    // A new element with its parent and place set, not yet in the parent's list.
    TXMLElement *make(QString &&name, TXMLElement *parent, int currentIndex);

private:
    void leave();

    TXMLElementBlock *m_block = nullptr;
    size_t m_nextCapacity = 8;
};
