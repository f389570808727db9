#pragma once

class TPropertyForm;

// The property sheet of the numeric display, filed under its class code.
void BuildNumericDispSheet(TPropertyForm& form);
