/*
 * Runs the application and returns 0 once run comes back.
 */
#include "app/application.h"

int main() {
    tessaline::app::run();
}
