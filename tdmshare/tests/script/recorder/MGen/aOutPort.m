function out = aOutPort(model, source, name)
  % The port becomes the next output of its model instance.
  outputs = record('aOutPort', model, {source, name}, 1);
  out = outputs{1}(1);
  model.p_outPorts(end + 1) = out;
end
