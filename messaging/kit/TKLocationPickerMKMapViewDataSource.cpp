#include "messaging/kit/TKLocationPickerMKMapViewDataSource.h"
