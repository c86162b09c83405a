#include "app/application.h"

int main(int argc, char** argv) {
    return tessaline::app::run(argc, argv);
}
