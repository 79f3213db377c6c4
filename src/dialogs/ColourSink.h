#pragma once
// Whoever draws with the stored colours: told once the colour settings have been stored, so it
// reloads them and shows them at once. The view implements it.

class IColourSink {
public:
    // The colours in the settings store have changed: reload the painter's colours, redraw at
    // once, then reload the current list's colours.
    virtual void ColoursStored() = 0;

protected:
    ~IColourSink() = default;
};
