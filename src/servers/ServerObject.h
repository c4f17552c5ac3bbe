#pragma once

#include <QString>

// Base of every stand-in for the hospital's outside servers. An object lives
// for one operation of its caller and is released when that operation ends.
class ServerObject
{
public:
    virtual ~ServerObject();
    // The programmatic name the object was registered under ("Tarvello.SQLExcute").
    virtual QString progId() const = 0;
};
