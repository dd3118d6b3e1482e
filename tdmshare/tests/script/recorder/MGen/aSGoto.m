function aSGoto(model, label, source)
  record('aSGoto', model, {label, source}, 0);
end
