#include "TApplication.h"
#include "TForm1.h"

int main(int argc, char** argv) {
    TApplication Quellor(argc, argv);
    Application->Initialize();
    Application->CreateForm(Form1);
    return Application->Run();
}
