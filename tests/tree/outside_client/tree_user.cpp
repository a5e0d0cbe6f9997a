// A client's shared object that makes the tree module's nodes.
#include "tree/Belvano.h"

Belvano::Declaration OutsideTreeDeclarations(Belvano::Origin origin) {
  Belvano::Declaration sequence = Belvano::NewDeclSequence(origin);
  sequence->link1 = Belvano::NoDeclaration();
  return sequence;
}
