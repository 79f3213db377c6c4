#pragma once
// Whoever draws with the stored colours: told once the colour settings have been stored, so it
// reloads them and shows them at once. The view implements it.

class IColourSink {
public:
    // The colours in the settings store have changed: both lists and the painter reload them and
    // the view shows them at once.
    virtual void ColoursStored() = 0;

protected:
    ~IColourSink() = default;
};
