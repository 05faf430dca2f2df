#include "soap/xml_reader.h"
