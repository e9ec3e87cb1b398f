#pragma once
// The selection lives only in the ticked states of the catalogue boxes. The core reads and
// sets it through this interface; the main window implements it over its check boxes.
namespace catalogue {

class Selection {
  public:
    virtual ~Selection() = default;
    virtual bool isTicked(int checkBox) const = 0;
    // Setting a box to the state it already has changes nothing.
    virtual void setTicked(int checkBox, bool ticked) = 0;
};

// Sets all 46 catalogue boxes to `ticked`; the select-all and option boxes are left alone.
void SetAllChecks(Selection& selection, bool ticked);

} // namespace catalogue
